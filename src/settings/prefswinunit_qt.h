// TPrefsWin: the settings window. Every control edits one setting of Prefs and stores each change
// at once (the number, language and translate fields with every keystroke, the three path fields
// on Return or through their requesters); closing the window writes the settings file.
#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace orvani {

class TPrefsWin : public QWidget {
public:
  // Builds the window, hidden, with the controls in their start states; the default-engine choice
  // lists the names of SearchEngines. Prefs must exist while the window is used.
  explicit TPrefsWin(QWidget* parent = nullptr);

  // Loads every control from the settings and opens the window.
  void OpenPrefs();
  // Rebuilds the default-engine choice from SearchEngines after the engine list changed, keeping
  // the selected index; selecting it stores nothing.
  void RedoSearchPrefs();
  // The window's close request: stores the paths typed without Return and writes the settings
  // file. A file that cannot be written is shown in a message box; the window closes all the
  // same.
  void CloseEvent();

  QComboBox* RecordHistoryChoice() const { return recordHistory_; }
  QComboBox* WidthChoice() const { return widthMode_; }
  QLineEdit* WidthField() const { return widthValue_; }
  QComboBox* HeightChoice() const { return heightMode_; }
  QLineEdit* HeightField() const { return heightValue_; }
  QComboBox* FormatChoice() const { return format_; }
  QComboBox* ColorsChoice() const { return colors_; }
  QComboBox* AutoHideScrollChoice() const { return autoHideScroll_; }
  QComboBox* HideStatusChoice() const { return hideStatus_; }
  QLineEdit* DownloadDirField() const { return downloadDir_; }
  QToolButton* DownloadDirButton() const { return downloadDirButton_; }
  QLineEdit* KinevoField() const { return kinevo_; }
  QToolButton* KinevoButton() const { return kinevoButton_; }
  QLineEdit* TerravueField() const { return terravue_; }
  QToolButton* TerravueButton() const { return terravueButton_; }
  QComboBox* MovePosUrlChoice() const { return movePosUrl_; }
  QComboBox* SendKeysAsTypedChoice() const { return keysAsTyped_; }
  QLineEdit* LanguagesField() const { return languages_; }
  QComboBox* LanguageChoice() const { return languageChoice_; }
  QLineEdit* TranslateLangField() const { return translateLang_; }
  QComboBox* DefaultSearchChoice() const { return defaultSearch_; }
  QPushButton* EditButton() const { return editButton_; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  QWidget* BuildLeftColumn();
  QWidget* BuildRightColumn();
  QComboBox* MakeDefaultSearchChoice(QWidget* parent);

  void WidthModeChange();
  void HeightModeChange();
  void FormatChange();
  void ColorsChange();
  void LanguageChange();
  void DefaultSearchChange();
  void DrawerClick();
  // The path fields store on Return; text typed into them without Return is stored on closing.
  void StoreTypedPaths();
  void ProgramClick(bool kinevo);

  QComboBox* recordHistory_ = nullptr;
  QComboBox* widthMode_ = nullptr;
  QLineEdit* widthValue_ = nullptr;
  QComboBox* heightMode_ = nullptr;
  QLineEdit* heightValue_ = nullptr;
  QComboBox* format_ = nullptr;
  QComboBox* colors_ = nullptr;
  QComboBox* autoHideScroll_ = nullptr;
  QComboBox* hideStatus_ = nullptr;
  QLineEdit* downloadDir_ = nullptr;
  QToolButton* downloadDirButton_ = nullptr;
  QLineEdit* kinevo_ = nullptr;
  QToolButton* kinevoButton_ = nullptr;
  QLineEdit* terravue_ = nullptr;
  QToolButton* terravueButton_ = nullptr;
  QComboBox* movePosUrl_ = nullptr;
  QComboBox* keysAsTyped_ = nullptr;
  QLineEdit* languages_ = nullptr;
  QComboBox* languageChoice_ = nullptr;
  QLineEdit* translateLang_ = nullptr;
  QWidget* defaultSearchGroup_ = nullptr;
  QComboBox* defaultSearch_ = nullptr;
  QPushButton* editButton_ = nullptr;
};

// The one settings window; null before CreatePrefsWin and after DestroyPrefsWin.
extern TPrefsWin* PrefsWin;
void CreatePrefsWin();
void DestroyPrefsWin();

} // namespace orvani
