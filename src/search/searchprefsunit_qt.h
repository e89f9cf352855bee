// TSearchPrefsWin: the search engine editor. It edits a list of its own and stores the whole list
// into the settings only on "Save", which then rebuilds the search window and the settings
// window's default-engine choice; the settings file is written later, as the settings are.
#pragma once

#include <QWidget>

#include "search/searchprefslogic.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvani {

class TSearchPrefsWin : public QWidget {
public:
  // Builds the window, hidden: title "Search Engine Prefs", window identifier "SEPW".
  explicit TSearchPrefsWin(QWidget* parent = nullptr);

  // Starts again from the settings (Prefs must exist) and opens the window; no entry is current.
  void Execute();
  // One row per entry, its name, in list order.
  void RefillList();
  // The selected row changed (or a row was double-clicked): that entry is edited, or none.
  void ActiveChangeEvent();
  void AddButtonClick();
  void ApplyClick();
  void RemoveButtonClick();
  // Stores the list, rebuilds the search window (RedoSearchWindow) and the settings window's
  // default-engine choice, and closes the window. The settings file is not written here.
  void SaveButtonClick();
  void CancelButtonClick();

  const TSearchEngineEditor& Editor() const { return editor_; }
  QListWidget* EngineList() const { return list_; }
  QWidget* EditGroup() const { return editGroup_; }
  QLineEdit* NameField() const { return name_; }
  QLineEdit* ShortcutField() const { return shortcut_; }
  QLineEdit* UrlField() const { return url_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* CancelButton() const { return cancel_; }

private:
  // Deselects the row: no entry is current, the fields are emptied and the group disabled.
  void Deselect();

  TSearchEngineEditor editor_;
  QListWidget* list_ = nullptr;
  QWidget* editGroup_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* shortcut_ = nullptr;
  QLineEdit* url_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The one engine editor; null before CreateSearchPrefsWin and after DestroySearchPrefsWin.
extern TSearchPrefsWin* SearchPrefsWin;
void CreateSearchPrefsWin();
void DestroySearchPrefsWin();

} // namespace orvani
