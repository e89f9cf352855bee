// The search engine editor window: opening from the settings, editing through the fields, the
// shortcut check, removing, and what "Save" and "Cancel" do to the settings, the search window and
// the settings window's default-engine choice.
#include "search/searchprefsunit_qt.h"

#include "platform/os/codepage.h"
#include "search/websearchunit_qt.h"
#include "settings/prefsunit.h"
#include "settings/prefswinunit_qt.h"
#include "support/qtwindowtestenv.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/wholefile.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace orvani {
namespace {

// Reads the texts the list widget shows, not the editor's entries, so a row that was not updated
// is noticed.
std::vector<std::string> Rows(const QListWidget* list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list->count(); ++i)
    rows.push_back(list->item(i)->text().toStdString());
  return rows;
}

// Goes through the global pointer on each call, because saving replaces the search window.
std::vector<std::string> BarLabels() {
  std::vector<std::string> labels;
  for (TSearchBar* bar : WebSearchWindow->Bars())
    labels.push_back(bar->Label()->text().toStdString());
  return labels;
}

// Each test works on its own settings file and its own set of windows. Nothing exists until the
// test calls Start, which lets it choose the file's content first.
class SearchPrefsWinTest : public ::testing::Test {
protected:
  // The order matters: the file must be there before the settings are created from it, and the
  // search window cannot be created without settings. Without content no file is written, and the
  // stored engine count then reads as -1, which means the built-in list.
  void Start(const std::optional<std::string>& content = std::nullopt) {
    SetSystemCodePage(TCodePage::Utf8);
    if (content)
      test::WriteWholeFile(file_, *content);
    CreatePrefs(file_);
    CreateWebSearchWindow();
    CreateSearchPrefsWin();
    CreatePrefsWin();
    win_ = SearchPrefsWin;
  }
  // Takes things down in the reverse order of Start, so the settings outlive the windows that use
  // them. The scratch directory is a member and goes only after this has run.
  void TearDown() override {
    DestroyPrefsWin();
    DestroySearchPrefsWin();
    DestroyWebSearchWindow();
    DestroyPrefs();
  }

  // Only types into the fields; the entry is not touched until "Apply" is clicked.
  void Fill(const char* name, const char* shortcut, const char* url) {
    win_->NameField()->setText(QString::fromUtf8(name));
    win_->ShortcutField()->setText(QString::fromUtf8(shortcut));
    win_->UrlField()->setText(QString::fromUtf8(url));
  }

  // Must stay above file_: members are initialised in the order of declaration, and the path is
  // built from this directory.
  test::TScratchDir scratch_;
  std::string file_ = scratch_ / "Orvani.ini";
  test::TScriptedRequesters requesters_;
  // Not owned: DestroySearchPrefsWin ends the window's life. Null until Start has run.
  TSearchPrefsWin* win_ = nullptr;
};

TEST_F(SearchPrefsWinTest, FocusOnTheListChoosesNoEntrySoRemoveRemovesNothing) {
  Start();
  PrefsWin->EditButton()->click();
  // The first opening in a run: the list takes the focus with no row current, and Qt makes the
  // first row current without showing it selected.
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  // The event is sent directly, so the test does not depend on the platform really giving the
  // window the focus.
  QApplication::sendEvent(win_->EngineList(), &focusIn);
  EXPECT_TRUE(win_->EngineList()->selectedItems().isEmpty());
  // The editor follows the selection, not Qt's current row. If it took the current row, the click
  // on "Remove" below would delete Google.
  EXPECT_FALSE(win_->Editor().Current());
  EXPECT_FALSE(win_->EditGroup()->isEnabled());
  win_->RemoveButton()->click();
  EXPECT_EQ(Rows(win_->EngineList()),
            (std::vector<std::string>{"Google", "Aminet", "DuckDuckGo", "Wikipedia"}));
}

TEST_F(SearchPrefsWinTest, EditButtonOpensTheBuiltInList) {
  Start();
  EXPECT_FALSE(win_->isVisible());
  PrefsWin->EditButton()->click();
  EXPECT_TRUE(win_->isVisible());
  EXPECT_EQ(win_->windowTitle(), "Search Engine Prefs");
  EXPECT_EQ(Rows(win_->EngineList()),
            (std::vector<std::string>{"Google", "Aminet", "DuckDuckGo", "Wikipedia"}));
  EXPECT_FALSE(win_->EditGroup()->isEnabled());
  EXPECT_FALSE(win_->Editor().Current());
  EXPECT_EQ(win_->NameField()->text(), "");
}

TEST_F(SearchPrefsWinTest, SelectingARowEditsThatEntry) {
  // SE1 has only one piece and gets no row, so row 1 shows the value stored as SE2. Rows and
  // stored indices are not the same thing.
  Start("[SearchEngines]\nCount=3\nSE0=One\t o \thttps://1.test/%s\nSE1=broken\n"
        "SE2=Two\tt\thttps://2.test/\n");
  win_->Execute();
  ASSERT_EQ(Rows(win_->EngineList()), (std::vector<std::string>{"One", "Two"}));
  win_->EngineList()->setCurrentRow(0);
  EXPECT_TRUE(win_->EditGroup()->isEnabled());
  EXPECT_EQ(win_->NameField()->text(), "One");
  EXPECT_EQ(win_->ShortcutField()->text(), "o");
  EXPECT_EQ(win_->UrlField()->text(), "https://1.test/%s");

  // The changed name reaches the row only through "Apply", which then clears the fields and leaves
  // no row current.
  win_->NameField()->setText(QStringLiteral("Uno"));
  win_->ApplyButton()->click();
  EXPECT_EQ(Rows(win_->EngineList()), (std::vector<std::string>{"Uno", "Two"}));
  EXPECT_FALSE(win_->EditGroup()->isEnabled());
  EXPECT_EQ(win_->NameField()->text(), "");
  EXPECT_EQ(win_->EngineList()->currentRow(), -1);
  EXPECT_TRUE(requesters_.Asked().empty());
}

TEST_F(SearchPrefsWinTest, AShortcutInUseIsRefusedWithAMessage) {
  Start();
  win_->Execute();
  win_->AddButton()->click();
  EXPECT_TRUE(win_->EditGroup()->isEnabled());
  EXPECT_EQ(win_->NameField()->text(), "New Entry");
  EXPECT_EQ(win_->UrlField()->text(), "https://");
  win_->NameField()->setText(QStringLiteral("Example"));
  win_->ShortcutField()->setText(QStringLiteral("g"));
  win_->ApplyButton()->click();
  ASSERT_EQ(requesters_.Asked().size(), 1u);
  EXPECT_EQ(requesters_.Asked()[0].Title, "Message");
  EXPECT_EQ(requesters_.Asked()[0].Buttons, std::vector<std::string>{"_OK"});
  EXPECT_EQ(requesters_.Asked()[0].Text, "Error: the Shortcut is already in use for Google");
  // Everything stays for another try.
  EXPECT_EQ(win_->NameField()->text(), "Example");
  EXPECT_TRUE(win_->EditGroup()->isEnabled());
  // Neither "Add" nor the refused "Apply" has put a row into the list: a new entry joins it only
  // when "Apply" succeeds.
  EXPECT_EQ(win_->EngineList()->count(), 4);
  win_->ShortcutField()->setText(QStringLiteral("G"));
  win_->ApplyButton()->click();
  EXPECT_EQ(Rows(win_->EngineList()).back(), "Example");
  // Still the one message from before: "G" and "g" are different shortcuts, so the second try
  // asked nothing.
  EXPECT_EQ(requesters_.Asked().size(), 1u);
}

TEST_F(SearchPrefsWinTest, SaveStoresTheListAndRebuildsTheWindowsWithoutWritingTheFile) {
  // The default engine is stored as an index. 1 is Aminet here, the very engine this test removes.
  Start("[General]\nSearchEngine=1\n");
  win_->Execute();
  win_->AddButton()->click();
  Fill("Example", "", "https://example.test/?q=%s");
  win_->ApplyButton()->click();
  win_->EngineList()->setCurrentRow(1); // Aminet
  win_->RemoveButton()->click();
  EXPECT_EQ(Rows(win_->EngineList()),
            (std::vector<std::string>{"Google", "DuckDuckGo", "Wikipedia", "Example"}));
  // Taken just before the click, so the comparison below covers exactly what "Save" does.
  const std::string before = test::ReadWholeFile(file_);
  // Kept only to compare addresses. "Save" replaces the window, so this pointer must not be
  // followed afterwards.
  const TWebSearchWindow* oldSearchWindow = WebSearchWindow;
  win_->SaveButton()->click();

  EXPECT_FALSE(win_->isVisible());
  EXPECT_EQ(Prefs->GetSECount(), 4);
  // The empty shortcut is stored as one blank. Reading the list back trims it, which is why
  // SearchEngines holds an empty shortcut for the same entry.
  EXPECT_EQ(Prefs->GetSearchEngine(3), "Example\t \thttps://example.test/?q=%s");
  // "Google\tg\t" is 6 + 1 + 1 + 1 = 9 characters, so the comparison stops before the URL.
  EXPECT_EQ(Prefs->GetSearchEngine(0).substr(0, 9), "Google\tg\t");
  EXPECT_EQ(test::ReadWholeFile(file_), before);
  // A new search window with the new list; the blank shortcut gives no hint.
  EXPECT_NE(WebSearchWindow, oldSearchWindow);
  ASSERT_EQ(SearchEngines.size(), 4u);
  EXPECT_EQ(SearchEngines[3].Shortcut, "");
  EXPECT_EQ(BarLabels().back(), "Example");
  // The settings window lists the new names and keeps the index it showed.
  QComboBox* choice = PrefsWin->DefaultSearchChoice();
  ASSERT_EQ(choice->count(), 4);
  EXPECT_EQ(choice->itemText(3), "Example");
  // The index stays and the engine behind it changes: 1 was Aminet and is now DuckDuckGo.
  EXPECT_EQ(Prefs->GetDefaultSearch(), 1);

  // Closing the settings window writes the list.
  PrefsWin->close();
  const std::string written = test::ReadWholeFile(file_);
  EXPECT_NE(written.find("[SearchEngines]\nCount=4\n"), std::string::npos) << written;
  // The leading line break ties the match to the start of a line, and the trailing one shows that
  // nothing follows the template.
  EXPECT_NE(written.find("\nSE3=Example\t \thttps://example.test/?q=%s\n"), std::string::npos)
      << written;
}

TEST_F(SearchPrefsWinTest, RemovingEveryEngineAndSavingLeavesAnEmptyList) {
  Start();
  win_->Execute();
  while (win_->EngineList()->count() > 0) {
    // Removing leaves no row current, so the first row has to be chosen again for each click.
    win_->EngineList()->setCurrentRow(0);
    win_->RemoveButton()->click();
  }
  win_->RemoveButton()->click(); // nothing current: nothing happens
  win_->SaveButton()->click();
  // 0 is a stored empty list, unlike -1, which stands for no stored list and would bring the
  // built-in engines back.
  EXPECT_EQ(Prefs->GetSECount(), 0);
  EXPECT_TRUE(SearchEngines.empty());
  EXPECT_TRUE(WebSearchWindow->Bars().empty());
  EXPECT_EQ(PrefsWin->DefaultSearchChoice()->count(), 0);
  win_->Execute();
  EXPECT_EQ(win_->EngineList()->count(), 0); // the built-in list does not come back
}

TEST_F(SearchPrefsWinTest, EscapeIsCancelAndReturnOutsideTheFieldsIsSave) {
  Start();
  win_->Execute();
  win_->EngineList()->setCurrentRow(0);
  win_->RemoveButton()->click();
  // Return in a field is no "Save": the field keeps it.
  win_->AddButton()->click();
  Fill("Example", "e", "https://e.test/");
  // Focus decides where the keys count: Return in a field stays there, while Return on the list
  // further down saves.
  win_->NameField()->setFocus();
  QTest::keyClick(win_->NameField(), Qt::Key_Return);
  EXPECT_TRUE(win_->isVisible());
  QTest::keyClick(win_->NameField(), Qt::Key_Escape);
  EXPECT_FALSE(win_->isVisible());
  // Still -1: Escape threw away the removal of Google as well as the typed entry.
  EXPECT_EQ(Prefs->GetSECount(), -1);

  // Opening loads the list again, so all four engines are back. Removing one and saving with
  // Return stores the 3 checked at the end.
  win_->Execute();
  win_->EngineList()->setCurrentRow(0);
  win_->RemoveButton()->click();
  win_->EngineList()->setFocus();
  QTest::keyClick(win_->EngineList(), Qt::Key_Return);
  EXPECT_FALSE(win_->isVisible());
  EXPECT_EQ(Prefs->GetSECount(), 3);
}

TEST_F(SearchPrefsWinTest, CancelStoresNothing) {
  Start();
  win_->Execute();
  win_->AddButton()->click();
  Fill("Example", "e", "https://e.test/");
  win_->ApplyButton()->click();
  win_->EngineList()->setCurrentRow(0);
  win_->RemoveButton()->click();
  // An unchanged pointer after "Cancel" shows that the search window was not rebuilt.
  const TWebSearchWindow* searchWindow = WebSearchWindow;
  win_->CancelButton()->click();
  EXPECT_FALSE(win_->isVisible());
  EXPECT_EQ(Prefs->GetSECount(), -1);
  EXPECT_EQ(WebSearchWindow, searchWindow);
  EXPECT_EQ(SearchEngines.size(), 4u);
  // The window object is the same one as before, so this also shows that opening discards the
  // edits left in the editor.
  win_->Execute();
  EXPECT_EQ(Rows(win_->EngineList()),
            (std::vector<std::string>{"Google", "Aminet", "DuckDuckGo", "Wikipedia"}));
}

} // namespace
} // namespace orvani
