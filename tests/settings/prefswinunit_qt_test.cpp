// The settings window: every control shows its stored value when opened, the keystroke fields
// store at once while the path fields wait for Return or the closing of the window, the colour
// choice follows the format, the language choice edits the list, the requesters, and closing writes
// the settings file.
#include "settings/prefswinunit_qt.h"

#include "platform/os/codepage.h"
#include "search/websearchunit.h"
#include "settings/prefsunit.h"
#include "support/qtwindowtestenv.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/wholefile.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace orvani {
namespace {

// Types text into a field key by key, as the user would.
void Type(QLineEdit* field, const std::string& text) {
  // A disabled line edit ignores key events, so the field must be enabled before this is called.
  // Keys go in at the cursor, so text already in the field stays unless the caller clears it
  // first.
  field->setFocus();
  for (char c : text) {
    // Each byte becomes one character, so only ASCII or ISO-8859-1 text can be typed; a UTF-8
    // sequence would arrive as several characters.
    const QString key(QChar::fromLatin1(c));
    // The key code is 0 because a line edit inserts the event's text, not its code.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
    // sendEvent returns only after the field has handled the event, so callers may check Prefs
    // straight after Type.
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
  }
}

void PressReturn(QLineEdit* field) {
  // Here the key code counts: a line edit answers Key_Return with its returnPressed signal instead
  // of inserting the text.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(field, &press);
  QApplication::sendEvent(field, &release);
}

std::string Shown(const QComboBox* choice) {
  // With no entry selected (index -1) this gives an empty string, the same as an entry without a
  // name; tests that must tell them apart check currentIndex.
  return choice->currentText().toStdString();
}

class PrefsWinTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Under UTF-8 a lone byte such as 0xE9 is no valid text, which
    // OpeningAndClosingKeepsEveryStoredByte depends on.
    SetSystemCodePage(TCodePage::Utf8);
    // The setting SearchEngine holds a position in this list, counted from 0, so a stored 2 means
    // Wiki.
    SearchEngines = {{"Google", "g", "https://g.test/?q=%s"},
                     {"Aminet", "a", "https://a.test/?q=%s"},
                     {"Wiki", "w", "https://w.test/%s"}};
  }
  void TearDown() override {
    // The reverse of the order in Start: the window's handlers store through Prefs, so Prefs has
    // to outlive the window.
    DestroyPrefsWin();
    DestroyPrefs();
    // The list is global and would otherwise carry over into the next test.
    SearchEngines.clear();
  }

  // Reads the settings from `content` (none: no file) and builds the window.
  void Start(const std::optional<std::string>& content = std::nullopt) {
    // The file has to be in place before CreatePrefs, which reads it. Without content the settings
    // start from their defaults.
    if (content)
      test::WriteWholeFile(file_, *content);
    // file_ is used only from here on, so a test may point it elsewhere before calling Start.
    CreatePrefs(file_);
    CreatePrefsWin();
  }

  // Declared before file_, whose initialiser uses it.
  test::TScratchDir scratch_;
  std::string file_ = scratch_ / "Orvani.ini";
  // Answers requesters from a script and records what was asked, so no test waits for a user.
  test::TScriptedRequesters requesters_;
};

TEST_F(PrefsWinTest, DefaultSettingsShowTheDefaults) {
  Start();
  EXPECT_EQ(PrefsWin->windowTitle(), "Settings");
  EXPECT_FALSE(PrefsWin->isVisible());
  PrefsWin->OpenPrefs();
  EXPECT_TRUE(PrefsWin->isVisible());
  EXPECT_EQ(Shown(PrefsWin->WidthChoice()), "Fit to window");
  // The field takes input only in mode 1, the fixed width, but shows its stored number in the
  // other modes too.
  EXPECT_FALSE(PrefsWin->WidthField()->isEnabled());
  EXPECT_EQ(PrefsWin->WidthField()->text(), "600");
  EXPECT_EQ(Shown(PrefsWin->HeightChoice()), "Fit to window");
  EXPECT_FALSE(PrefsWin->HeightField()->isEnabled());
  EXPECT_EQ(PrefsWin->HeightField()->text(), "500");
  EXPECT_EQ(Shown(PrefsWin->FormatChoice()), "PNG");
  EXPECT_FALSE(PrefsWin->ColorsChoice()->isEnabled());
  EXPECT_EQ(Shown(PrefsWin->ColorsChoice()), "64");
  EXPECT_EQ(Shown(PrefsWin->RecordHistoryChoice()), "No");
  EXPECT_EQ(Shown(PrefsWin->MovePosUrlChoice()), "Yes");
  EXPECT_EQ(Shown(PrefsWin->SendKeysAsTypedChoice()), "Yes");
  EXPECT_EQ(Shown(PrefsWin->AutoHideScrollChoice()), "No");
  // Being disabled does not stop it from showing the setting: with a stored 1 the next test
  // expects "Yes".
  EXPECT_FALSE(PrefsWin->AutoHideScrollChoice()->isEnabled());
  EXPECT_EQ(Shown(PrefsWin->HideStatusChoice()), "No");
  EXPECT_EQ(PrefsWin->LanguagesField()->text(), "en");
  EXPECT_EQ(PrefsWin->TranslateLangField()->text(), "");
  EXPECT_EQ(PrefsWin->DownloadDirField()->text(), "RAM:");
  EXPECT_EQ(PrefsWin->KinevoField()->text(), "");
  EXPECT_EQ(Shown(PrefsWin->DefaultSearchChoice()), "Google");
  EXPECT_EQ(PrefsWin->DefaultSearchChoice()->count(), 3);
  EXPECT_EQ(PrefsWin->EditButton()->text(), "Edit");
  EXPECT_EQ(Shown(PrefsWin->LanguageChoice()), "Add Language");
  // Entry 0 is the heading "Add Language", entries 1 to 20 are languages and entry 21 is "Clear
  // Languages".
  EXPECT_EQ(PrefsWin->LanguageChoice()->count(), 22);
}

TEST_F(PrefsWinTest, EveryControlShowsItsStoredValue) {
  // Each stored value differs from its default, so a control that ignored the file would show.
  // NumColors alone proves less, since 96 is shown as 64, which is also the default entry.
  Start("[General]\nAutoHideScroll=1\nHideStatus=1\nRecordHistory=1\nLanguages=de,en\n"
        "TranslateLang=fi\nSearchEngine=2\n\n"
        "[Page]\nWidthMode=1\nWidthValue=1024\nHeightMode=2\nHeightValue=700\nFormat=2\n"
        "NumColors=96\nMouseMoveUrl=0\nSendKeysAsTyped=0\n\n"
        "[Pathes]\nDownloadDir=Work:Downloads\nKinevo=Work:Kinevo/Kinevo\n"
        "Terravue=Work:Maps/MUITerravue\n");
  PrefsWin->OpenPrefs();
  EXPECT_EQ(Shown(PrefsWin->WidthChoice()), "Fixed Width");
  EXPECT_TRUE(PrefsWin->WidthField()->isEnabled());
  EXPECT_EQ(PrefsWin->WidthField()->text(), "1024");
  EXPECT_EQ(Shown(PrefsWin->HeightChoice()), "Full Size");
  EXPECT_FALSE(PrefsWin->HeightField()->isEnabled());
  EXPECT_EQ(PrefsWin->HeightField()->text(), "700");
  EXPECT_EQ(Shown(PrefsWin->FormatChoice()), "JPEG");
  EXPECT_FALSE(PrefsWin->ColorsChoice()->isEnabled());
  // Both entries are 32 away; the tie goes to the smaller count.
  EXPECT_EQ(Shown(PrefsWin->ColorsChoice()), "64"); // 96 lies as near to 64 as to 128
  EXPECT_EQ(Shown(PrefsWin->RecordHistoryChoice()), "Yes");
  EXPECT_EQ(Shown(PrefsWin->MovePosUrlChoice()), "No");
  EXPECT_EQ(Shown(PrefsWin->SendKeysAsTypedChoice()), "No");
  EXPECT_EQ(Shown(PrefsWin->AutoHideScrollChoice()), "Yes");
  EXPECT_EQ(Shown(PrefsWin->HideStatusChoice()), "Yes");
  EXPECT_EQ(PrefsWin->LanguagesField()->text(), "de,en");
  EXPECT_EQ(PrefsWin->TranslateLangField()->text(), "fi");
  EXPECT_EQ(PrefsWin->DownloadDirField()->text(), "Work:Downloads");
  EXPECT_EQ(PrefsWin->KinevoField()->text(), "Work:Kinevo/Kinevo");
  EXPECT_EQ(PrefsWin->TerravueField()->text(), "Work:Maps/MUITerravue");
  EXPECT_EQ(Shown(PrefsWin->DefaultSearchChoice()), "Wiki");
  // Values that no entry shows are left stored as they are.
  EXPECT_EQ(Prefs->GetWidthValue(), 1024);
  EXPECT_EQ(Prefs->GetDefaultSearch(), 2);
}

TEST_F(PrefsWinTest, OutOfRangeModesAreShownAsNoEntryAndKept) {
  // The last valid numbers are 2 for the search engine, 2 for the width mode and 3 for the format,
  // so 7, 5 and 9 lie past the end of their lists.
  Start("[General]\nSearchEngine=7\n\n[Page]\nWidthMode=5\nFormat=9\n");
  PrefsWin->OpenPrefs();
  EXPECT_EQ(PrefsWin->WidthChoice()->currentIndex(), -1);
  // An unknown mode counts as not fixed, so the field stays disabled.
  EXPECT_FALSE(PrefsWin->WidthField()->isEnabled());
  EXPECT_FALSE(PrefsWin->ColorsChoice()->isEnabled());
  EXPECT_EQ(PrefsWin->DefaultSearchChoice()->currentIndex(), -1);
  // Had showing "no entry" run the handlers that store a selection, -1 would stand here instead of
  // 5.
  EXPECT_EQ(Prefs->GetWidthMode(), 5);
  EXPECT_EQ(Prefs->GetFormat(), 9);
  EXPECT_EQ(Prefs->GetDefaultSearch(), 7);
}

TEST_F(PrefsWinTest, KeystrokeFieldsStoreAtOnce) {
  Start();
  PrefsWin->OpenPrefs();
  // Qt emits currentIndexChanged for a change made in code, but activated only for one made by the
  // user, so a handler tied to activated would fail these tests.
  PrefsWin->WidthChoice()->setCurrentIndex(1);
  EXPECT_EQ(Prefs->GetWidthMode(), 1);
  // Stops the test here, because a disabled field would swallow the keys typed below.
  ASSERT_TRUE(PrefsWin->WidthField()->isEnabled());
  PrefsWin->WidthField()->clear();
  EXPECT_EQ(Prefs->GetWidthValue(), 0); // an empty field counts as 0
  Type(PrefsWin->WidthField(), "8");
  EXPECT_EQ(Prefs->GetWidthValue(), 8);
  // The "x" is refused and the "0" goes behind the "8" already there, giving 80.
  Type(PrefsWin->WidthField(), "x0"); // only digits get in
  EXPECT_EQ(PrefsWin->WidthField()->text(), "80");
  EXPECT_EQ(Prefs->GetWidthValue(), 80);

  PrefsWin->HeightChoice()->setCurrentIndex(1);
  EXPECT_TRUE(PrefsWin->HeightField()->isEnabled());
  PrefsWin->HeightField()->clear();
  Type(PrefsWin->HeightField(), "42");
  EXPECT_EQ(Prefs->GetHeightValue(), 42);
  PrefsWin->HeightChoice()->setCurrentIndex(2);
  EXPECT_EQ(Prefs->GetHeightMode(), 2);
  EXPECT_FALSE(PrefsWin->HeightField()->isEnabled());

  // Without clearing, the typed letters would join the default "en".
  PrefsWin->LanguagesField()->clear();
  Type(PrefsWin->LanguagesField(), "fr");
  EXPECT_EQ(Prefs->GetLanguages(), "fr");
  // Checked after a single letter: an unfinished code is stored as well, without waiting for the
  // second one.
  Type(PrefsWin->TranslateLangField(), "s");
  EXPECT_EQ(Prefs->GetTranslateLang(), "s");
  Type(PrefsWin->TranslateLangField(), "v");
  EXPECT_EQ(Prefs->GetTranslateLang(), "sv");
}

TEST_F(PrefsWinTest, PathFieldsStoreOnlyOnReturn) {
  Start();
  PrefsWin->OpenPrefs();
  // The getter is a function so that each check reads Prefs afresh, before and after Return.
  const struct {
    QLineEdit* field;
    std::function<std::string()> stored;
    std::string before;
  } cases[] = {
      {PrefsWin->DownloadDirField(), [] { return Prefs->GetDownloadDir(); }, "RAM:"},
      {PrefsWin->KinevoField(), [] { return Prefs->GetKinevoPath(); }, ""},
      {PrefsWin->TerravueField(), [] { return Prefs->GetTerravuePath(); }, ""},
  };
  for (const auto& c : cases) {
    // Clearing must not store anything either: the download drawer has to remain "RAM:" until
    // Return.
    c.field->clear();
    Type(c.field, "Work:x");
    EXPECT_EQ(c.stored(), c.before) << c.field->objectName().toStdString();
    PressReturn(c.field);
    EXPECT_EQ(c.stored(), "Work:x") << c.field->objectName().toStdString();
  }
}

TEST_F(PrefsWinTest, ChoicesStoreTheirSelection) {
  Start();
  PrefsWin->OpenPrefs();
  PrefsWin->RecordHistoryChoice()->setCurrentIndex(1);
  EXPECT_TRUE(Prefs->GetRecordHistory());
  PrefsWin->HideStatusChoice()->setCurrentIndex(1);
  EXPECT_TRUE(Prefs->GetHideStatus());
  // This choice and the next start at "Yes", so they are switched to entry 0; selecting the entry
  // already shown emits no signal and would test nothing.
  PrefsWin->MovePosUrlChoice()->setCurrentIndex(0);
  EXPECT_FALSE(Prefs->GetMovePosUrl());
  PrefsWin->SendKeysAsTypedChoice()->setCurrentIndex(0);
  EXPECT_FALSE(Prefs->GetSendKeysAsTyped());
  // The choice is disabled under the default PNG format, but a selection made in code still takes
  // effect and is stored.
  PrefsWin->ColorsChoice()->setCurrentIndex(7);
  EXPECT_EQ(Prefs->GetNumColors(), 216);
  PrefsWin->DefaultSearchChoice()->setCurrentIndex(1);
  EXPECT_EQ(Prefs->GetDefaultSearch(), 1);
}

TEST_F(PrefsWinTest, ColorChoiceOnlyForGifAndIff) {
  Start();
  PrefsWin->OpenPrefs();
  const struct {
    int format;
    bool enabled;
  } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
  for (const auto& c : cases) {
    // The first round selects the format already shown, so it checks the state from opening; the
    // later rounds check the handler.
    PrefsWin->FormatChoice()->setCurrentIndex(c.format);
    EXPECT_EQ(Prefs->GetFormat(), c.format);
    EXPECT_EQ(PrefsWin->ColorsChoice()->isEnabled(), c.enabled) << c.format;
  }
  PrefsWin->FormatChoice()->setCurrentIndex(0);
  EXPECT_EQ(Prefs->GetNumColors(), 64); // the count stays as it was
}

TEST_F(PrefsWinTest, LanguageChoiceAddsCodesAndClears) {
  Start();
  PrefsWin->OpenPrefs();
  QComboBox* choice = PrefsWin->LanguageChoice();
  // The blanks around the list are dropped before a code is appended: " en " and "de" give
  // "en,de".
  PrefsWin->LanguagesField()->setText(QStringLiteral(" en "));
  choice->setCurrentIndex(7); // German - de
  EXPECT_EQ(PrefsWin->LanguagesField()->text(), "en,de");
  EXPECT_EQ(Prefs->GetLanguages(), "en,de");
  // Back on the heading, so that choosing the same language again is a change of index and is
  // noticed.
  EXPECT_EQ(choice->currentIndex(), 0);
  choice->setCurrentIndex(21); // Clear Languages
  EXPECT_EQ(PrefsWin->LanguagesField()->text(), "");
  EXPECT_EQ(Prefs->GetLanguages(), "");
  EXPECT_EQ(choice->currentIndex(), 0);
  // The first code in an empty list gets no comma before it.
  choice->setCurrentIndex(1); // Czech - cz
  EXPECT_EQ(Prefs->GetLanguages(), "cz");
}

TEST_F(PrefsWinTest, ClosingWritesTheFileWithWhatWasStored) {
  Start("[General]\nLanguages=en\n");
  PrefsWin->OpenPrefs();
  PrefsWin->LanguagesField()->clear();
  Type(PrefsWin->LanguagesField(), "de");
  PrefsWin->DownloadDirField()->clear();
  Type(PrefsWin->DownloadDirField(), "/typed"); // no Return: stored when the window closes
  EXPECT_EQ(Prefs->GetDownloadDir(), "RAM:");
  EXPECT_EQ(test::ReadWholeFile(file_), "[General]\nLanguages=en\n"); // nothing written yet
  PrefsWin->close();
  EXPECT_FALSE(PrefsWin->isVisible());
  // No requester was asked for, so the write on closing reported no error.
  EXPECT_TRUE(requesters_.Asked().empty());

  // Opening stored nothing; the drawer typed without Return is kept as typed.
  EXPECT_EQ(test::ReadWholeFile(file_),
            "[General]\nLanguages=de\n\n[Pathes]\nDownloadDir=/typed\n");

  // A second run sees the stored values.
  DestroyPrefsWin();
  // The settings must be released too; only then does Start read the values from the file rather
  // than find them in memory.
  DestroyPrefs();
  Start();
  PrefsWin->OpenPrefs();
  EXPECT_EQ(PrefsWin->LanguagesField()->text(), "de");
  EXPECT_EQ(PrefsWin->DownloadDirField()->text(), "/typed");
  // Untouched path fields store nothing on closing; typed ones do, also after a requester.
  PrefsWin->KinevoField()->setText(QStringLiteral("Work:set"));
  Type(PrefsWin->TerravueField(), "Work:T");
  PrefsWin->close();
  // In Qt, setText is no user edit: it resets isModified and emits no textEdited, while typed keys
  // do the opposite. So "Work:set" is dropped and "Work:T" is stored.
  EXPECT_EQ(Prefs->GetKinevoPath(), "");
  EXPECT_EQ(Prefs->GetTerravuePath(), "Work:T");
}

TEST_F(PrefsWinTest, OpeningAndClosingKeepsEveryStoredByte) {
  // Values no control shows as they are: a negative width, a colour count between entries, an
  // ISO-8859-1 byte and a lone UTF-8 lead byte under the UTF-8 code page.
  const std::string stored = "[General]\nLanguages=fr,d\xE9\nTranslateLang=x\xC3\n\n"
                             "[Page]\nWidthMode=1\nWidthValue=-5\nHeightValue=abc\nNumColors=96\n\n"
                             "[Pathes]\nKinevo=Work:K\xF6nevo\nDownloadDir=Dl\xFF\n";
  Start(stored);
  // Filling the controls must not store what they show: the width -5, the unreadable height and
  // the 96 colours would otherwise be replaced in the file.
  PrefsWin->OpenPrefs();
  PrefsWin->close();
  EXPECT_EQ(test::ReadWholeFile(file_), stored);

  // Editing a field keeps the bytes it did not touch.
  PrefsWin->OpenPrefs();
  PrefsWin->LanguageChoice()->setCurrentIndex(7); // "German - de"
  // The lone byte 0xE9 passes through the field's text and comes back unchanged when the list is
  // stored.
  EXPECT_EQ(Prefs->GetLanguages(), "fr,d\xE9,de");
  // Return stores the field although nothing was typed, so this checks the way from bytes to text
  // and back by itself.
  PressReturn(PrefsWin->KinevoField());
  EXPECT_EQ(Prefs->GetKinevoPath(), "Work:K\xF6nevo");
  Type(PrefsWin->TranslateLangField(), "y");
  EXPECT_EQ(Prefs->GetTranslateLang(), "x\xC3y");
}

TEST_F(PrefsWinTest, SavingKeepsEveryLineWhereItWas) {
  // As an editor may leave the file: a second entry of a key (never read), a second "[General]"
  // header further down, a header followed by a comment.
  const std::string stored = "[General]\nRecordHistory=1\nRecordHistory=0\nLanguages=de\n\n"
                             "[Page] ; the picture\nZoom=0.8\nFormat=1\n\n"
                             "[General]\nHideStatus=1\n";
  Start(stored);
  // The first of the two entries counts, so the 0 below it is ignored.
  EXPECT_TRUE(Prefs->GetRecordHistory());
  EXPECT_TRUE(Prefs->GetHideStatus());
  EXPECT_EQ(Prefs->GetZoom(), "0.8");
  EXPECT_EQ(Prefs->GetFormat(), 1);
  PrefsWin->OpenPrefs();
  PrefsWin->close();
  EXPECT_EQ(test::ReadWholeFile(file_), stored);

  PrefsWin->OpenPrefs();
  // The new key joins the end of the first "[General]" block, before its blank line, not the
  // second block at the end of the file.
  Type(PrefsWin->TranslateLangField(), "fr");
  PrefsWin->close();
  EXPECT_EQ(test::ReadWholeFile(file_),
            "[General]\nRecordHistory=1\nRecordHistory=0\nLanguages=de\nTranslateLang=fr\n\n"
            "[Page] ; the picture\nZoom=0.8\nFormat=1\n\n"
            "[General]\nHideStatus=1\n");
}

TEST_F(PrefsWinTest, AFileThatCannotBeWrittenIsShown) {
  // The settings drawer is gone by the time the window closes.
  const std::string drawer = scratch_ / "gone";
  std::filesystem::create_directory(drawer);
  file_ = drawer + "/Orvani.ini";
  Start();
  // remove deletes only an empty directory and throws otherwise, so this also shows that Start
  // wrote nothing into the drawer.
  std::filesystem::remove(drawer);
  PrefsWin->OpenPrefs();
  Type(PrefsWin->LanguagesField(), "de"); // a change, which closing writes
  PrefsWin->close();
  EXPECT_FALSE(PrefsWin->isVisible());
  // An ASSERT, because the lines below index the first request.
  ASSERT_EQ(requesters_.Asked().size(), 1u);
  EXPECT_EQ(requesters_.Asked()[0].Title, "Message");
  EXPECT_EQ(requesters_.Asked()[0].Buttons, std::vector<std::string>{"_OK"});
  EXPECT_NE(requesters_.Asked()[0].Text.find("Orvani.ini"), std::string::npos)
      << requesters_.Asked()[0].Text;
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(PrefsWinTest, DrawerRequesterStoresTheChosenDrawerAndCancelChangesNothing) {
  Start();
  PrefsWin->OpenPrefs();
  // Answers are used up in order: the first click is cancelled, the second gets the drawer.
  requesters_.AnswerFiles({std::nullopt, std::string("/home/user/Downloads")});
  PrefsWin->DownloadDirButton()->click();
  EXPECT_EQ(Prefs->GetDownloadDir(), "RAM:");
  EXPECT_EQ(PrefsWin->DownloadDirField()->text(), "RAM:");
  PrefsWin->DownloadDirButton()->click();
  EXPECT_EQ(Prefs->GetDownloadDir(), "/home/user/Downloads");
  EXPECT_EQ(PrefsWin->DownloadDirField()->text(), "/home/user/Downloads");
  ASSERT_EQ(requesters_.Asked().size(), 2u);
  EXPECT_EQ(requesters_.Asked()[0].File.Title, "Choose default download location");
  EXPECT_EQ(requesters_.Asked()[0].File.Drawer, "RAM:");
  EXPECT_TRUE(requesters_.Asked()[0].File.DrawersOnly);
}

TEST_F(PrefsWinTest, ProgramRequesterTakesOnlyAFileThatExists) {
  const std::string kinevo = scratch_ / "Kinevo";
  test::WriteWholeFile(kinevo, "#!/bin/sh\n");
  Start("[Pathes]\nKinevo=/opt/old/Kinevo\n");
  PrefsWin->OpenPrefs();
  PrefsWin->KinevoField()->setText(QStringLiteral("/typed/Kinevo"));
  // One answer for each click below: a file that does not exist, one that does, and a cancel.
  requesters_.AnswerFiles({std::string(scratch_ / "Missing"), kinevo, std::nullopt});
  PrefsWin->KinevoButton()->click();
  // A file that does not exist leaves the field; its text is stored all the same.
  EXPECT_EQ(PrefsWin->KinevoField()->text(), "/typed/Kinevo");
  EXPECT_EQ(Prefs->GetKinevoPath(), "/typed/Kinevo");
  PrefsWin->KinevoButton()->click();
  EXPECT_EQ(PrefsWin->KinevoField()->text().toStdString(), kinevo);
  EXPECT_EQ(Prefs->GetKinevoPath(), kinevo);
  PrefsWin->TerravueButton()->click(); // cancelled
  EXPECT_EQ(Prefs->GetTerravuePath(), "");
  ASSERT_EQ(requesters_.Asked().size(), 3u);
  EXPECT_EQ(requesters_.Asked()[0].File.Title, "Choose Kinevo executable");
  // The requester opens in the drawer of the stored path, not of the text in the field. The first
  // click then stored "/typed/Kinevo", so the second one opens in "/typed".
  EXPECT_EQ(requesters_.Asked()[0].File.Drawer, "/opt/old");
  EXPECT_EQ(requesters_.Asked()[1].File.Drawer, "/typed");
  EXPECT_EQ(requesters_.Asked()[2].File.Title, "Choose MUITerravue executable");
  // In AmigaDOS patterns "#?" stands for any run of characters, so this matches names that contain
  // "Terravue".
  EXPECT_EQ(requesters_.Asked()[2].File.Pattern, "#?Terravue#?");
}

TEST_F(PrefsWinTest, RedoSearchPrefsShowsTheNewNamesAndKeepsTheIndex) {
  Start("[General]\nSearchEngine=2\n");
  PrefsWin->OpenPrefs();
  // The nameless engine must keep its entry; if it were skipped, "Three" would move to index 1 and
  // the stored 2 would no longer point to it.
  SearchEngines = {{"One", "", "https://1.test/"}, {"", "", ""}, {"Three", "", "https://3.test/"}};
  PrefsWin->RedoSearchPrefs();
  // Fetched after the rebuild; the lines below ask the window again instead of keeping this
  // pointer across the second one.
  QComboBox* choice = PrefsWin->DefaultSearchChoice();
  ASSERT_EQ(choice->count(), 3);
  EXPECT_EQ(choice->itemText(1), "");
  EXPECT_EQ(Shown(choice), "Three");
  choice->setCurrentIndex(0);
  EXPECT_EQ(Prefs->GetDefaultSearch(), 0); // the new choice has the handler

  // A shorter list: the stored index stays stored although no entry shows it.
  Prefs->SetDefaultSearch(2);
  // Brings the shown entry, still 0, in line with the stored 2 before the list shrinks.
  PrefsWin->DefaultSearchChoice()->setCurrentIndex(2);
  SearchEngines = {{"Only", "o", "https://o.test/"}};
  PrefsWin->RedoSearchPrefs();
  EXPECT_EQ(PrefsWin->DefaultSearchChoice()->count(), 1);
  EXPECT_EQ(PrefsWin->DefaultSearchChoice()->currentIndex(), -1);
  EXPECT_EQ(Prefs->GetDefaultSearch(), 2);
}

} // namespace
} // namespace orvani
