// The search engine editor window.
#include "search/searchprefsunit_qt.h"

#include "platform/os/requesters.h"
#include "platform/qt/dialogkeys_qt.h"
#include "platform/qt/layouts_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"
#include "search/websearchunit_qt.h"
#include "settings/prefsunit.h"
#include "settings/prefswinunit_qt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace orvani {

// The window is created without a Qt parent, so only DestroySearchPrefsWin frees it.
TSearchPrefsWin* SearchPrefsWin = nullptr;

namespace {

TGeneralPrefs& Settings() {
  // Execute and SaveButtonClick reach the settings through here, so a missing Prefs ends in an
  // exception and not in a null dereference.
  if (Prefs == nullptr)
    throw std::logic_error("the search engine editor needs the settings");
  return *Prefs;
}

} // namespace

TSearchPrefsWin::TSearchPrefsWin(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("SearchPrefsWin"));
  setWindowTitle(QStringLiteral("Search Engine Prefs"));
  SetWindowId(this, "SEPW");

  auto* layout = new QHBoxLayout(this);

  auto* left = new QWidget(this);
  QVBoxLayout* leftLayout = FramelessColumn(left);
  list_ = new QListWidget(left);
  list_->setObjectName(QStringLiteral("EngineList"));
  leftLayout->addWidget(list_);
  QWidget* listButtons = NewRow(left);
  add_ = NewButton("+", "AddButton", listButtons);
  remove_ = NewButton("-", "RemoveButton", listButtons);
  SetFixedWidthOfText(add_, QStringLiteral("+"));
  // Measured with "+" as well, so that both buttons get the same width.
  SetFixedWidthOfText(remove_, QStringLiteral("+"));
  listButtons->layout()->addWidget(add_);
  listButtons->layout()->addWidget(remove_);
  static_cast<QHBoxLayout*>(listButtons->layout())->addStretch();
  leftLayout->addWidget(listButtons);
  layout->addWidget(left);

  auto* right = new QWidget(this);
  QVBoxLayout* rightLayout = FramelessColumn(right);
  editGroup_ = new QWidget(right);
  editGroup_->setObjectName(QStringLiteral("EditGroup"));
  QGridLayout* editLayout = FramelessGrid(editGroup_);
  name_ = NewField("NameField", editGroup_);
  shortcut_ = NewField("ShortcutField", editGroup_);
  url_ = NewField("UrlField", editGroup_);
  AddLabelledRow(editLayout, 0, QStringLiteral("Name"), name_);
  AddLabelledRow(editLayout, 1, QStringLiteral("Short cut"), shortcut_);
  AddLabelledRow(editLayout, 2, QStringLiteral("URL"), url_);
  QWidget* applyRow = NewRow(editGroup_);
  apply_ = NewButton("Apply", "ApplyButton", applyRow);
  // The stretch comes before the button and pushes it to the right edge; in the list's button row
  // it comes last and keeps the buttons at the left.
  static_cast<QHBoxLayout*>(applyRow->layout())->addStretch();
  applyRow->layout()->addWidget(apply_);
  editLayout->addWidget(applyRow, 3, 0, 1, 2);
  // The fields stay disabled until ActiveChangeEvent shows an entry or AddButtonClick starts a new
  // one.
  editGroup_->setEnabled(false);
  rightLayout->addWidget(editGroup_);

  auto* help = new QLabel(
      QStringLiteral("Type the ShortCut into the URL bar in mainwindow followed by \":\" and the "
                     "search words to search with this engine\n"
                     "use %s in URL Edit as replacement for the encoded search words"),
      right);
  help->setObjectName(QStringLiteral("HelpText"));
  help->setTextFormat(Qt::PlainText);
  help->setWordWrap(true);
  rightLayout->addWidget(help);

  QWidget* saveRow = NewRow(right);
  save_ = NewButton("Save", "SaveButton", saveRow);
  cancel_ = NewButton("Cancel", "CancelButton", saveRow);
  saveRow->layout()->addWidget(save_);
  saveRow->layout()->addWidget(cancel_);
  rightLayout->addWidget(saveRow);
  layout->addWidget(right);

  // The entry the user picked is the selected row. Qt also makes a row current by itself (the
  // first, when the list takes the focus with none), and that row is shown as nothing chosen.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { ActiveChangeEvent(); });
  // A double-click on the row already selected doesn't change the selection; this connection loads
  // the entry's fields again even then, replacing text not yet applied.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { ActiveChangeEvent(); });
  connect(add_, &QPushButton::clicked, this, [this] { AddButtonClick(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveButtonClick(); });
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(save_, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
  // Return outside the fields is "Save", Escape is "Cancel".
  SetDialogKeys(
      this, save_, [this] { cancel_->click(); }, TFieldReturn::StaysInField);
}

void TSearchPrefsWin::Execute() {
  // Loading anew drops list changes that were applied earlier but never saved. The rows are then
  // rebuilt from the editor's list, and Deselect brings the fields in line with it.
  editor_.Load(Settings(), SearchEngines);
  RefillList();
  Deselect();
  BringWindowToFront(this);
}

void TSearchPrefsWin::RefillList() {
  // Painting is held back while the rows are replaced, so the half-filled list is not drawn.
  list_->setUpdatesEnabled(false);
  list_->clear();
  // Row i must stay entry i, since ActiveChangeEvent passes the row number to the editor as an
  // index. Sorting or filtering the rows would make it edit the wrong entry.
  for (const TSearchEngineEntry& entry : editor_.Entries())
    list_->addItem(SystemToQString(entry.Name));
  list_->setUpdatesEnabled(true);
}

void TSearchPrefsWin::ActiveChangeEvent() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  const int row = selected.isEmpty() ? -1 : list_->row(selected.front());
  const TSearchEngineEntry* entry = editor_.Select(
      row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt);
  if (entry == nullptr) {
    name_->clear();
    shortcut_->clear();
    url_->clear();
    editGroup_->setEnabled(false);
    return;
  }
  name_->setText(SystemToQString(entry->Name));
  // Shown trimmed, so the single blank that Apply stores for an empty shortcut appears as an empty
  // field.
  shortcut_->setText(SystemToQString(TrimShortcut(entry->Shortcut)));
  url_->setText(SystemToQString(entry->UrlTemplate));
  editGroup_->setEnabled(true);
}

void TSearchPrefsWin::Deselect() {
  list_->clearSelection();
  list_->setCurrentRow(-1);
  // Called directly because clearing an empty selection sends no signal. After "+" no row is
  // selected but the fields hold text, and they must be emptied here too.
  ActiveChangeEvent();
}

void TSearchPrefsWin::AddButtonClick() {
  // Must come first: it empties the fields and leaves no entry current, so that ApplyClick appends
  // a new one. Until then the editor's list is unchanged.
  Deselect();
  name_->setText(QStringLiteral("New Entry"));
  shortcut_->clear();
  url_->setText(QStringLiteral("https://"));
  editGroup_->setEnabled(true);
}

void TSearchPrefsWin::ApplyClick() {
  if (const std::optional<std::string> refused =
          editor_.Apply(QStringToSystem(name_->text()), QStringToSystem(shortcut_->text()),
                        QStringToSystem(url_->text()))) {
    // The fields and the current entry stay as they are, so the user can correct the shortcut and
    // apply again.
    ShowMessage(*refused);
    return;
  }
  RefillList();
  Deselect();
}

void TSearchPrefsWin::RemoveButtonClick() {
  // While a new entry is being typed none is current, so "-" does nothing and the typed text
  // stays.
  if (!editor_.Current())
    return;
  editor_.RemoveCurrent();
  RefillList();
  Deselect();
}

void TSearchPrefsWin::SaveButtonClick() {
  // Must precede RedoSearchWindow, which reads the engines back from the settings. Only applied
  // entries are stored; text still waiting in the fields is not part of the editor's list.
  editor_.Save(Settings());
  RedoSearchWindow();
  if (PrefsWin != nullptr)
    PrefsWin->RedoSearchPrefs();
  close();
}

void TSearchPrefsWin::CancelButtonClick() {
  // The editor keeps its changed list after closing; the next Execute replaces it.
  close();
}

void CreateSearchPrefsWin() {
  // Built before the old window is freed, so an exception from the constructor leaves the old one
  // in place.
  auto* window = new TSearchPrefsWin();
  DestroySearchPrefsWin();
  SearchPrefsWin = window;
}

void DestroySearchPrefsWin() {
  delete SearchPrefsWin;
  SearchPrefsWin = nullptr;
}

} // namespace orvani
