// The settings window: its controls, what each stores, loading them from the settings, and
// writing the file when the window closes.
#include "settings/prefswinunit_qt.h"

#include "platform/os/drawers.h"
#include "platform/os/requesters.h"
#include "platform/qt/layouts_qt.h"
#include "platform/qt/widgets_qt.h"
#include "search/searchprefsunit_qt.h"
#include "search/websearchunit.h"
#include "settings/prefsunit.h"
#include "settings/prefswinlogic.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvani {

// Puts the program's preferences on screen and carries each edit from a control into the shared
// Prefs object. The constructor builds two columns of controls and connects their handlers last,
// OpenPrefs copies the stored values into the controls with signals blocked, and from then on the
// handlers write back what the user changes. Changes stay in memory until CloseEvent collects the
// typed paths and has Prefs write its file. The engine choice mirrors SearchEngines by position,
// so RedoSearchPrefs has to run when that list changes. One window is shared through PrefsWin,
// which CreatePrefsWin and DestroyPrefsWin own.
TPrefsWin* PrefsWin = nullptr;

namespace {

// Looked up anew on each call, since the handlers run long after construction. A missing Prefs
// becomes a logic_error here instead of a null dereference in a handler.
TGeneralPrefs& Settings() {
  if (Prefs == nullptr)
    throw std::logic_error("the settings window needs the settings");
  return *Prefs;
}

// Items keep the order of entries, so a combo index can be used directly as an index into the same
// list. Qt selects the first item as soon as it is added, which makes index 0 the start state
// unless the caller sets another. The parent owns the result.
QComboBox* MakeChoice(const std::vector<std::string>& entries, const char* name, QWidget* parent) {
  auto* choice = new QComboBox(parent);
  choice->setObjectName(QString::fromLatin1(name));
  for (const std::string& entry : entries)
    choice->addItem(SystemToQString(entry));
  return choice;
}

QLineEdit* MakeDigitsField(const char* name, QWidget* parent) {
  QLineEdit* field = NewField(name, parent);
  // The pattern also accepts an empty field, so the user can clear it before typing a new number;
  // FieldNumber reads that as 0. The validator is a child of the field and is deleted with it.
  field->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  // Matches the start state of the mode choices: they begin at index 0, and only index 1 enables
  // the number.
  field->setEnabled(false);
  return field;
}

// The pop-up drawer button beside a path field.
QToolButton* MakeDrawerButton(const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
  return button;
}

QLabel* MakeLabel(const char* text, QWidget* parent) {
  return new QLabel(LiteralLabel(text), parent);
}

// Field texts go to and from the store byte for byte (see SystemToFieldText).
std::string Text(const QLineEdit* field) {
  return FieldTextToSystem(field->text());
}

// Follows the order of NoYesEntries, "No" at 0 and "Yes" at 1. The handlers do the reverse with
// index == 1, so changing the order of the entries would invert each of these settings.
int FlagIndex(bool flag) {
  return flag ? 1 : 0;
}

} // namespace

// Qt::Window keeps this a separate top-level window even when it has a parent. Building reads
// SearchEngines for the default-engine choice but not Prefs, because no handler is connected while
// the controls get their start values.
TPrefsWin::TPrefsWin(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("PrefsWin"));
  setWindowTitle(QStringLiteral("Settings"));
  SetHelpNode(this, "SettingsWindow");

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(BuildLeftColumn());
  layout->addWidget(BuildRightColumn());
}

QWidget* TPrefsWin::BuildLeftColumn() {
  QWidget* column = NewColumn(this);
  // The cast is unchecked and relies on NewColumn having installed a QVBoxLayout; addStretch below
  // needs that type.
  auto* columnLayout = static_cast<QVBoxLayout*>(column->layout());

  auto* general = new QGroupBox(QStringLiteral("General"), column);
  auto* generalLayout = new QHBoxLayout(general);
  recordHistory_ = MakeChoice(NoYesEntries(), "RecordHistory", general);
  generalLayout->addWidget(MakeLabel("Record History", general));
  generalLayout->addWidget(recordHistory_);
  columnLayout->addWidget(general);

  auto* size = new QGroupBox(QStringLiteral("Size"), column);
  auto* sizeLayout = new QGridLayout(size);
  widthMode_ = MakeChoice(WidthModeEntries(), "WidthMode", size);
  widthValue_ = MakeDigitsField("WidthValue", size);
  heightMode_ = MakeChoice(HeightModeEntries(), "HeightMode", size);
  heightValue_ = MakeDigitsField("HeightValue", size);
  sizeLayout->addWidget(MakeLabel("Width", size), 0, 0);
  sizeLayout->addWidget(widthMode_, 0, 1);
  sizeLayout->addWidget(widthValue_, 0, 2);
  sizeLayout->addWidget(MakeLabel("Height", size), 1, 0);
  sizeLayout->addWidget(heightMode_, 1, 1);
  sizeLayout->addWidget(heightValue_, 1, 2);
  columnLayout->addWidget(size);

  auto* image = new QGroupBox(QStringLiteral("Image"), column);
  auto* imageLayout = new QGridLayout(image);
  format_ = MakeChoice(FormatEntries(), "Format", image);
  colors_ = MakeChoice(ColorEntries(), "Colors", image);
  colors_->setCurrentIndex(4); // "32"
  // The format starts at index 0, "PNG", which has no colour count to choose; FormatChange or
  // OpenPrefs enables this for GIF and IFF.
  colors_->setEnabled(false);
  autoHideScroll_ = MakeChoice(NoYesEntries(), "AutoHideScroll", image);
  autoHideScroll_->setCurrentIndex(1);
  // Shows the stored setting; the user cannot change it here.
  autoHideScroll_->setEnabled(false);
  hideStatus_ = MakeChoice(NoYesEntries(), "HideStatus", image);
  imageLayout->addWidget(MakeLabel("Format", image), 0, 0);
  imageLayout->addWidget(format_, 0, 1);
  imageLayout->addWidget(MakeLabel("Colors", image), 1, 0);
  imageLayout->addWidget(colors_, 1, 1);
  imageLayout->addWidget(MakeLabel("Auto Hide Scrollbars", image), 2, 0);
  imageLayout->addWidget(autoHideScroll_, 2, 1);
  imageLayout->addWidget(MakeLabel("Auto Hide StatusBar", image), 3, 0);
  imageLayout->addWidget(hideStatus_, 3, 1);
  columnLayout->addWidget(image);

  auto* download = new QGroupBox(QStringLiteral("Download"), column);
  auto* downloadLayout = new QHBoxLayout(download);
  downloadDir_ = NewField("DownloadDir", download);
  downloadDirButton_ = MakeDrawerButton("DownloadDirButton", download);
  downloadLayout->addWidget(MakeLabel("Default Drawer", download));
  downloadLayout->addWidget(downloadDir_);
  downloadLayout->addWidget(downloadDirButton_);
  columnLayout->addWidget(download);
  columnLayout->addStretch();

  // The connections come after the controls are filled and given their start states. Made earlier,
  // adding the first item or selecting "32" would already call a handler and overwrite a setting
  // with a start value.
  connect(recordHistory_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Settings().SetRecordHistory(index == 1); });
  connect(widthMode_, &QComboBox::currentIndexChanged, this, [this] { WidthModeChange(); });
  // Typing 640 into an empty field stores 6, then 64, then 640; clearing the field stores 0.
  connect(widthValue_, &QLineEdit::textChanged, this,
          [this] { Settings().SetWidthValue(FieldNumber(Text(widthValue_))); });
  connect(heightMode_, &QComboBox::currentIndexChanged, this, [this] { HeightModeChange(); });
  connect(heightValue_, &QLineEdit::textChanged, this,
          [this] { Settings().SetHeightValue(FieldNumber(Text(heightValue_))); });
  connect(format_, &QComboBox::currentIndexChanged, this, [this] { FormatChange(); });
  connect(colors_, &QComboBox::currentIndexChanged, this, [this] { ColorsChange(); });
  connect(autoHideScroll_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Settings().SetAutoHideScroll(index == 1); });
  connect(hideStatus_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Settings().SetHideStatus(index == 1); });
  // Return stores the path as a whole, so no half-typed drawer reaches the settings. It leaves the
  // field's edited mark set, and closing the window then stores the same text once more.
  connect(downloadDir_, &QLineEdit::returnPressed, this,
          [this] { Settings().SetDownloadDir(Text(downloadDir_)); });
  connect(downloadDirButton_, &QToolButton::clicked, this, [this] { DrawerClick(); });
  return column;
}

QWidget* TPrefsWin::BuildRightColumn() {
  QWidget* column = NewColumn(this);
  auto* columnLayout = static_cast<QVBoxLayout*>(column->layout());

  auto* programs = new QGroupBox(QStringLiteral("External Programs"), column);
  auto* programsLayout = new QGridLayout(programs);
  kinevo_ = NewField("Kinevo", programs);
  kinevoButton_ = MakeDrawerButton("KinevoButton", programs);
  terravue_ = NewField("Terravue", programs);
  terravueButton_ = MakeDrawerButton("TerravueButton", programs);
  programsLayout->addWidget(MakeLabel("Kinevo", programs), 0, 0);
  programsLayout->addWidget(kinevo_, 0, 1);
  programsLayout->addWidget(kinevoButton_, 0, 2);
  programsLayout->addWidget(MakeLabel("MUITerravue", programs), 1, 0);
  programsLayout->addWidget(terravue_, 1, 1);
  programsLayout->addWidget(terravueButton_, 1, 2);
  columnLayout->addWidget(programs);

  auto* mouse = new QGroupBox(QStringLiteral("Mouse"), column);
  auto* mouseLayout = new QGridLayout(mouse);
  movePosUrl_ = MakeChoice(NoYesEntries(), "MovePosUrl", mouse);
  mouseLayout->addWidget(MakeLabel("Get Url at position", mouse), 0, 0);
  mouseLayout->addWidget(movePosUrl_, 0, 1);
  keysAsTyped_ = MakeChoice(NoYesEntries(), "SendKeysAsTyped", mouse);
  mouseLayout->addWidget(MakeLabel("Send keys as typed", mouse), 1, 0);
  mouseLayout->addWidget(keysAsTyped_, 1, 1);
  columnLayout->addWidget(mouse);

  auto* language = new QGroupBox(QStringLiteral("Preferred Language"), column);
  auto* languageLayout = new QGridLayout(language);
  languages_ = NewField("Languages", language);
  languageChoice_ = MakeChoice(LanguageEntries(), "LanguageChoice", language);
  languageLayout->addWidget(languages_, 0, 0);
  languageLayout->addWidget(languageChoice_, 0, 1);
  columnLayout->addWidget(language);

  auto* translate = new QGroupBox(QStringLiteral("Translate Language"), column);
  auto* translateLayout = new QVBoxLayout(translate);
  translateLang_ = NewField("TranslateLang", translate);
  translateLayout->addWidget(translateLang_);
  columnLayout->addWidget(translate);

  auto* search = new QGroupBox(QStringLiteral("Search Engine"), column);
  auto* searchLayout = new QHBoxLayout(search);
  // The choice sits in a container of its own so that RedoSearchPrefs can swap it inside this
  // small layout without disturbing the label, the Edit button or the stretch of the outer row.
  defaultSearchGroup_ = new QWidget(search);
  QHBoxLayout* groupLayout = FramelessRow(defaultSearchGroup_);
  defaultSearch_ = MakeDefaultSearchChoice(defaultSearchGroup_);
  groupLayout->addWidget(defaultSearch_);
  editButton_ = new QPushButton(QStringLiteral("Edit"), search);
  editButton_->setObjectName(QStringLiteral("EditButton"));
  editButton_->setAutoDefault(false);
  SetFixedWidthOfText(editButton_, editButton_->text());
  searchLayout->addWidget(MakeLabel("Default", search));
  searchLayout->addWidget(defaultSearchGroup_, 1);
  searchLayout->addWidget(editButton_);
  columnLayout->addWidget(search);
  columnLayout->addStretch();

  connect(kinevo_, &QLineEdit::returnPressed, this,
          [this] { Settings().SetKinevoPath(Text(kinevo_)); });
  // The flag tells ProgramClick which of the two programs is meant: true for Kinevo, false for
  // Terravue.
  connect(kinevoButton_, &QToolButton::clicked, this, [this] { ProgramClick(true); });
  connect(terravue_, &QLineEdit::returnPressed, this,
          [this] { Settings().SetTerravuePath(Text(terravue_)); });
  connect(terravueButton_, &QToolButton::clicked, this, [this] { ProgramClick(false); });
  connect(movePosUrl_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Settings().SetMovePosUrl(index == 1); });
  connect(keysAsTyped_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Settings().SetSendKeysAsTyped(index == 1); });
  // This is also the path by which LanguageChange stores its result: it only changes the field's
  // text, and the resulting textChanged signal passes the new list to the settings.
  connect(languages_, &QLineEdit::textChanged, this,
          [this] { Settings().SetLanguages(Text(languages_)); });
  connect(languageChoice_, &QComboBox::currentIndexChanged, this, [this] { LanguageChange(); });
  connect(translateLang_, &QLineEdit::textChanged, this,
          [this] { Settings().SetTranslateLang(Text(translateLang_)); });
  connect(defaultSearch_, &QComboBox::currentIndexChanged, this, [this] { DefaultSearchChange(); });
  // The pointer is tested at the time of the click, so the search window may be created after this
  // one; while there is none, the button does nothing.
  connect(editButton_, &QPushButton::clicked, this, [] {
    if (SearchPrefsWin != nullptr)
      SearchPrefsWin->Execute();
  });
  return column;
}

// Returns the choice unconnected. Both callers connect DefaultSearchChange themselves, and
// RedoSearchPrefs first restores the selection, which must not be stored.
QComboBox* TPrefsWin::MakeDefaultSearchChoice(QWidget* parent) {
  auto* choice = new QComboBox(parent);
  choice->setObjectName(QStringLiteral("DefaultSearch"));
  // Every entry, the empty ones too, so that the index of an entry is its engine's index.
  for (const TSearchEngine& engine : SearchEngines)
    choice->addItem(SystemToQString(engine.Name));
  return choice;
}

void TPrefsWin::OpenPrefs() {
  TGeneralPrefs& prefs = Settings();
  // Loading the controls stores nothing: the handlers would store what the controls make of a
  // value (a negative width, a colour count between entries), not the value that was read.
  std::vector<std::unique_ptr<QSignalBlocker>> quiet;
  // A control that is loaded below and has a storing handler belongs in this list. languageChoice_
  // is left out because it is not loaded: it holds no setting and rests on its first entry.
  for (QObject* control : std::initializer_list<QObject*>{
           downloadDir_, kinevo_, terravue_, widthMode_, widthValue_, heightMode_, heightValue_,
           format_, colors_, movePosUrl_, keysAsTyped_, autoHideScroll_, hideStatus_,
           recordHistory_, languages_, translateLang_, defaultSearch_}) {
    // The blockers live in the vector until the function returns, so the signals stay off through
    // all the loading and come back on every way out, an exception included.
    quiet.push_back(std::make_unique<QSignalBlocker>(control));
  }
  // setText also clears the edited mark of a field, so after loading StoreTypedPaths picks up only
  // what the user types from now on.
  downloadDir_->setText(SystemToFieldText(prefs.GetDownloadDir()));
  kinevo_->setText(SystemToFieldText(prefs.GetKinevoPath()));
  terravue_->setText(SystemToFieldText(prefs.GetTerravuePath()));

  // The enabled states follow the loaded choices, as their handlers would set them.
  widthMode_->setCurrentIndex(prefs.GetWidthMode());
  widthValue_->setText(QString::number(prefs.GetWidthValue()));
  heightMode_->setCurrentIndex(prefs.GetHeightMode());
  heightValue_->setText(QString::number(prefs.GetHeightValue()));
  format_->setCurrentIndex(prefs.GetFormat());
  // The states are taken from what the choices show, not from the stored numbers. A stored mode
  // outside the entries leaves nothing selected, index -1, and the number field is then disabled.
  widthValue_->setEnabled(SizeFieldEnabled(widthMode_->currentIndex()));
  heightValue_->setEnabled(SizeFieldEnabled(heightMode_->currentIndex()));
  colors_->setEnabled(ColorsEnabled(format_->currentIndex()));

  movePosUrl_->setCurrentIndex(FlagIndex(prefs.GetMovePosUrl()));
  keysAsTyped_->setCurrentIndex(FlagIndex(prefs.GetSendKeysAsTyped()));
  autoHideScroll_->setCurrentIndex(FlagIndex(prefs.GetAutoHideScroll()));
  hideStatus_->setCurrentIndex(FlagIndex(prefs.GetHideStatus()));
  recordHistory_->setCurrentIndex(FlagIndex(prefs.GetRecordHistory()));

  // A stored 100 is 36 away from 64 and 28 from 128, so "128" is shown while 100 stays stored
  // until the user picks an entry. A stored -60 is nearer to -100 than to 2, gives no entry, and
  // leaves the previous selection standing.
  if (const std::optional<std::size_t> entry = NearestColorEntry(prefs.GetNumColors()))
    colors_->setCurrentIndex(static_cast<int>(*entry));

  languages_->setText(SystemToFieldText(prefs.GetLanguages()));
  translateLang_->setText(SystemToFieldText(prefs.GetTranslateLang()));
  defaultSearch_->setCurrentIndex(prefs.GetDefaultSearch());

  BringWindowToFront(this);
}

// The order matters. The old index is selected before the handler is connected, so nothing is
// stored, and the old choice is deleted only after the layout has let go of it. A pointer obtained
// earlier from DefaultSearchChoice is invalid afterwards. If the list has become shorter than the
// old index, nothing is selected.
void TPrefsWin::RedoSearchPrefs() {
  const int selected = defaultSearch_->currentIndex();
  QComboBox* choice = MakeDefaultSearchChoice(defaultSearchGroup_);
  choice->setCurrentIndex(selected);
  defaultSearchGroup_->layout()->replaceWidget(defaultSearch_, choice);
  delete defaultSearch_;
  defaultSearch_ = choice;
  connect(defaultSearch_, &QComboBox::currentIndexChanged, this, [this] { DefaultSearchChange(); });
}

// A field the user has not touched is skipped, so its setting keeps the stored value. Text placed
// by a requester is skipped too, since the click handlers have stored it already.
void TPrefsWin::StoreTypedPaths() {
  TGeneralPrefs& prefs = Settings();
  // Edited by the user since the window showed them (loading and the requesters set the text
  // without marking it edited).
  if (downloadDir_->isModified())
    prefs.SetDownloadDir(Text(downloadDir_));
  if (kinevo_->isModified())
    prefs.SetKinevoPath(Text(kinevo_));
  if (terravue_->isModified())
    prefs.SetTerravuePath(Text(terravue_));
}

void TPrefsWin::CloseEvent() {
  // Has to come before UpdateFile, or the paths typed without Return would be missing from the
  // file.
  StoreTypedPaths();
  try {
    // A failed write ends in the message below instead of leaving this method, so closeEvent still
    // goes on to accept the event.
    Settings().UpdateFile();
  } catch (const std::exception& error) {
    ShowMessage(error.what());
  }
}

void TPrefsWin::closeEvent(QCloseEvent* event) {
  CloseEvent();
  // Accepting lets Qt hide the window; the object stays alive, and OpenPrefs can show it again.
  event->accept();
}

// Index -1 means that nothing is selected and is never stored as a mode. Switching to "Fit to
// window" only disables the number field; its value is kept for a return to "Fixed Width".
void TPrefsWin::WidthModeChange() {
  const int index = widthMode_->currentIndex();
  if (index < 0)
    return;
  Settings().SetWidthMode(index);
  widthValue_->setEnabled(SizeFieldEnabled(index));
}

// Works as WidthModeChange does, with one more entry: "Fixed Height" at index 1 enables the
// number, while "Full Size" at index 2 disables it.
void TPrefsWin::HeightModeChange() {
  const int index = heightMode_->currentIndex();
  if (index < 0)
    return;
  Settings().SetHeightMode(index);
  heightValue_->setEnabled(SizeFieldEnabled(index));
}

// Changing from GIF (1) to JPEG (2) disables the colour choice but leaves the stored count alone,
// so going back to GIF finds it unchanged.
void TPrefsWin::FormatChange() {
  const int index = format_->currentIndex();
  if (index < 0)
    return;
  Settings().SetFormat(index);
  colors_->setEnabled(ColorsEnabled(index));
}

void TPrefsWin::ColorsChange() {
  const int index = colors_->currentIndex();
  if (index < 0)
    return;
  TGeneralPrefs& prefs = Settings();
  // The present count goes in as the fallback, so an entry that yields no number stores the old
  // value again. Index 4, "32", stores 32.
  prefs.SetNumColors(ColorCountOfEntry(static_cast<std::size_t>(index), prefs.GetNumColors()));
}

// Treats the choice as a menu of commands: the picked entry edits the text of languages_, and the
// choice then returns to its first entry.
void TPrefsWin::LanguageChange() {
  const int index = languageChoice_->currentIndex();
  if (index < 0)
    return;
  switch (LanguageActionOf(static_cast<std::size_t>(index))) {
  // The reset at the end of this method changes the index and so calls the handler a second time,
  // inside the first call; this case ends that inner call without touching the list.
  case TLanguageAction::Nothing:
    return;
  case TLanguageAction::Clear:
    languages_->clear();
    break;
  case TLanguageAction::Add: {
    // The index is used on the same LanguageEntries list that filled the choice, so the two agree.
    // With "en" in the field, an entry ending in " - de" gives the code "de" and the text "en,de".
    const std::string code = LanguageCode(LanguageEntries()[static_cast<std::size_t>(index)]);
    languages_->setText(SystemToFieldText(AddLanguageCode(Text(languages_), code)));
    break;
  }
  }
  // currentIndexChanged fires only when the index changes. Without the reset, picking the same
  // entry twice in a row would do nothing the second time.
  languageChoice_->setCurrentIndex(0);
}

// The index is stored as the engine's position in SearchEngines; -1, when no entry is selected, is
// ignored.
void TPrefsWin::DefaultSearchChange() {
  const int index = defaultSearch_->currentIndex();
  if (index >= 0)
    Settings().SetDefaultSearch(index);
}

// The requester starts from the stored drawer, not from text typed without Return. Cancelling
// leaves both the field and the setting as they were. A chosen drawer is stored explicitly because
// setText does not emit returnPressed, the signal that otherwise stores this field.
void TPrefsWin::DrawerClick() {
  TGeneralPrefs& prefs = Settings();
  const std::optional<std::string> drawer =
      RequestFile(DownloadDrawerRequest(prefs.GetDownloadDir()));
  if (!drawer)
    return;
  downloadDir_->setText(SystemToFieldText(*drawer));
  prefs.SetDownloadDir(*drawer);
}

void TPrefsWin::ProgramClick(bool kinevo) {
  TGeneralPrefs& prefs = Settings();
  QLineEdit* field = kinevo ? kinevo_ : terravue_;
  const std::string stored = kinevo ? prefs.GetKinevoPath() : prefs.GetTerravuePath();
  const std::optional<std::string> chosen = RequestFile(
      ProgramRequest(kinevo ? TExternalProgram::Kinevo : TExternalProgram::Terravue, stored));
  if (!chosen)
    return;
  // Only a path that exists replaces the text in the field; any other choice leaves the field as
  // it is.
  if (PathExists(*chosen))
    field->setText(SystemToFieldText(*chosen));
  // What is stored is the field's text, not the chosen path itself. When the chosen path does not
  // exist, the text already shown is stored, including anything typed there without Return.
  if (kinevo)
    prefs.SetKinevoPath(Text(field));
  else
    prefs.SetTerravuePath(Text(field));
}

// The new window is built first, so if its constructor throws, the old one stays in place. The
// assignment must follow DestroyPrefsWin, which sets PrefsWin to null.
void CreatePrefsWin() {
  auto* window = new TPrefsWin();
  DestroyPrefsWin();
  PrefsWin = window;
}

// Deleting a null pointer does nothing, and the pointer is cleared afterwards, so this may be
// called before any window exists or twice in a row.
void DestroyPrefsWin() {
  delete PrefsWin;
  PrefsWin = nullptr;
}

} // namespace orvani
