// The main window's bookmarks under the offscreen platform: loading "Bookmarks.dat" into the
// Bookmarks menu after its fixed items, "Create Bookmark" through the name window, choosing a
// bookmark (loaded, or only put into the URL field while a page loads), the manager's edits
// reaching the menu and the file, and the file written after each change and at the end.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "bookmarks/bookmarknamewin_qt.h"
#include "bookmarks/bookmarkwindow_qt.h"
#include "browser/mainwintestenv.h"
#include "platform/os/codepage.h"
#include "platform/qt/widgets_qt.h"
#include "support/wholefile.h"

namespace orvani::test {
namespace {

// Drives the main window through its Bookmarks menu, the name window and the manager, then
// compares the window's BookmarkList, the menu items behind the fixed ones and the text of the
// file. A test that needs stored bookmarks writes the file before OpenWindow, because loading
// happens there. Resetting window stands for the end of the program, which may write the file.
// BookmarkNameWin and BookmarkWindow are globals shared with the main window, so the fixture makes
// and deletes them around each test.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

class MainWindowBookmarks : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    bookmarkFile_ = TMainWindowEnvironment::Home() + "/Bookmarks.dat";
    // remove_all rather than remove, because one test puts a directory with contents at this path.
    // A leftover file would be loaded as the next test's bookmarks.
    std::filesystem::remove_all(bookmarkFile_);
    BookmarkNameWin = new TBookmarkNameWin();
    BookmarkWindow = new TBookmarkWindow();
  }
  void TearDown() override {
    // The code page is not part of the fixture, so a test that switched it to Latin-1 would
    // otherwise change how later tests read and compare titles.
    SetSystemCodePage(TCodePage::Utf8);
    // The base teardown runs while both bookmark windows still exist, the reverse of the order in
    // SetUp. The file is removed last, since the end of a main window can write it.
    TMainWindowTest::TearDown();
    delete BookmarkWindow;
    BookmarkWindow = nullptr;
    delete BookmarkNameWin;
    BookmarkNameWin = nullptr;
    std::filesystem::remove_all(bookmarkFile_);
  }

  void WriteBookmarkFile(const std::string& text) { WriteWholeFile(bookmarkFile_, text); }
  std::string BookmarkFileText() const { return ReadWholeFile(bookmarkFile_); }

  // The index counts the fixed items too: 0 is "Create Bookmark", 1 "Manage Bookmarks", 2 the
  // separator, 3 the first bookmark. An index past the end records a failure and gives null, and
  // the test goes on, so the item must exist before the result is dereferenced.
  QAction* MenuItem(int index) const {
    const QList<QAction*> items = window->BookmarksMenu->actions();
    EXPECT_LT(index, items.size());
    return index < items.size() ? items[index] : nullptr;
  }
  // The labels of the bookmark items, after the fixed ones.
  std::vector<std::string> BookmarkItemTitles() const {
    // Titles come back as bytes in the system code page, so the same item compares differently
    // after SetSystemCodePage. When the list is split, these are the submenus' labels, not the
    // bookmarks'.
    std::vector<std::string> titles;
    const QList<QAction*> items = window->BookmarksMenu->actions();
    for (qsizetype i = window->FixedBookmarkItems; i < items.size(); ++i)
      titles.push_back(QStringToSystem(items[i]->text()));
    return titles;
  }
  // Every bookmark's menu item is the one at its place after the fixed items.
  void ExpectItemsMatchList() const {
    const QList<QAction*> items = window->BookmarksMenu->actions();
    // This holds only while the bookmarks stand directly in the menu; with submenus the counts
    // differ. The check also guards the indexing below. A failed ASSERT leaves just this helper,
    // and the calling test continues.
    ASSERT_EQ(items.size(), window->FixedBookmarkItems + qsizetype(window->BookmarkList.size()));
    for (std::size_t i = 0; i < window->BookmarkList.size(); ++i)
      EXPECT_EQ(window->BookmarkList[i]->MenuItem,
                items[window->FixedBookmarkItems + qsizetype(i)]);
  }
  QAction* CreateBookmarkItem() const { return MenuItem(0); }
  QAction* ManageBookmarksItem() const { return MenuItem(1); }
  QPushButton* ManagerButton(const char* name) const {
    return BookmarkWindow->findChild<QPushButton*>(name);
  }
  // sendEvent delivers at once, so the events can live on the stack and the field has handled
  // Return when this method comes back.
  static void PressReturn(QLineEdit* field) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
  }

  std::string bookmarkFile_;
};

TEST_F(MainWindowBookmarks, FileIsLoadedIntoTheMenuAfterTheFixedItems) {
  WriteWholeFile(bookmarkFile_,
                 ReadWholeFile(std::string(ORVANI_TEST_DATA_DIR) + "/bookmarks/Bookmarks.dat"));
  // The file's one 8-bit title is shown as the ISO-8859-1 system code page reads it.
  SetSystemCodePage(TCodePage::Latin1);
  OpenWindow();
  EXPECT_EQ(window->FixedBookmarkItems, 3);
  EXPECT_EQ(CreateBookmarkItem()->text(), "Create Bookmark");
  EXPECT_EQ(CreateBookmarkItem()->shortcut(), QKeySequence("Ctrl+B"));
  EXPECT_EQ(ManageBookmarksItem()->text(), "Manage Bookmarks");
  EXPECT_TRUE(MenuItem(2)->isSeparator());
  // The first bookmark is the menu's fourth item.
  EXPECT_EQ(MenuItem(3)->text(), "Example");
  // Both "Dup" entries stay, in the file's order: loading does not merge equal titles.
  EXPECT_EQ(BookmarkItemTitles(),
            (std::vector<std::string>{"Example", "https://www.example.", "Two tabs", "Dup", "Dup",
                                      "\xe4 Latin-1", "Last without line end"}));
  ExpectItemsMatchList();
  // The first tab of a line ends the title; a later tab belongs to the URL.
  EXPECT_EQ(window->BookmarkList[2]->URL, "http://a.example/?q=1\tand more");
  // Item 8 is the sixth bookmark, 3 fixed items plus index 5. Here the title is compared as
  // Unicode, above as the single byte E4.
  EXPECT_EQ(MenuItem(8)->text(), QString::fromUtf8("\u00e4 Latin-1"));
  SetSystemCodePage(TCodePage::Utf8);

  // Nothing changed: the end leaves the file as it was.
  window.reset();
  EXPECT_EQ(BookmarkFileText(),
            ReadWholeFile(std::string(ORVANI_TEST_DATA_DIR) + "/bookmarks/Bookmarks.dat"));
}

TEST_F(MainWindowBookmarks, ABookmarkAnotherCopyAddedIsKeptAndShown) {
  WriteBookmarkFile("A\thttp://a.example/\n");
  OpenWindow();
  // Another copy of the program adds a bookmark and writes the file.
  WriteBookmarkFile("A\thttp://a.example/\nOther\thttp://other.example/\n");
  // "Create Bookmark" takes its title and URL from the loaded page and does nothing without one,
  // so a page has to be loaded first.
  LoadTyped("http://example.com/page");
  CreateBookmarkItem()->trigger();
  BookmarkNameWin->CreateButton()->click();
  // The window's own list comes first, with the new bookmark at its end, and the line found only
  // in the file follows. That is why "Example Page" stands before "Other", which was written
  // earlier.
  EXPECT_EQ(BookmarkFileText(), "A\thttp://a.example/\nExample Page\thttp://example.com/page\n"
                                "Other\thttp://other.example/\n");
  EXPECT_EQ(BookmarkItemTitles(), (std::vector<std::string>{"A", "Example Page", "Other"}));
  ExpectItemsMatchList();
  // It is written, so the end writes nothing: a change made afterwards by the other copy stays.
  WriteBookmarkFile("Later\thttp://later.example/\n");
  window.reset();
  EXPECT_EQ(BookmarkFileText(), "Later\thttp://later.example/\n");
}

TEST_F(MainWindowBookmarks, ALongListIsShownInSubmenusOfAThousand) {
  std::string text;
  for (int i = 0; i < 2500; ++i)
    text += "B" + std::to_string(i) + "\thttp://b.example/" + std::to_string(i) + "\n";
  WriteBookmarkFile(text);
  OpenWindow();
  ASSERT_EQ(window->BookmarkList.size(), 2500u);
  const std::vector<std::string> parts = BookmarkItemTitles();
  // A label names the full range of a submenu, not what it holds: the third says 3000 although the
  // list ends at 2500.
  EXPECT_EQ(parts, (std::vector<std::string>{"Bookmarks 1 - 1000", "Bookmarks 1001 - 2000",
                                             "Bookmarks 2001 - 3000"}));
  QMenu* third = MenuItem(window->FixedBookmarkItems + 2)->menu();
  ASSERT_NE(third, nullptr);
  // A submenu makes its items when it is first shown.
  EXPECT_TRUE(third->actions().isEmpty());
  EXPECT_EQ(window->BookmarkList[2400]->MenuItem, nullptr);
  for (int part = 0; part < 3; ++part) {
    QMenu* submenu = MenuItem(window->FixedBookmarkItems + part)->menu();
    ASSERT_NE(submenu, nullptr);
    // Emitting the signal directly fills the submenu without having to pop it up on the screen.
    emit submenu->aboutToShow();
    emit submenu->aboutToShow(); // a second showing makes nothing more
  }
  ASSERT_EQ(third->actions().size(), 500);
  EXPECT_EQ(third->actions()[0]->text(), "B2000");
  // Steps of 499 reach the submenus at different places: 0, 499 and 998 in the first, 1497 and
  // 1996 in the second, 2495 in the third. Bookmark 1497, for example, is item 497 of submenu 1.
  for (std::size_t i = 0; i < window->BookmarkList.size(); i += 499) {
    const QMenu* part = MenuItem(window->FixedBookmarkItems + int(i / 1000))->menu();
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->actions().size(), i < 2000 ? 1000 : 500);
    EXPECT_EQ(window->BookmarkList[i]->MenuItem, part->actions()[qsizetype(i % 1000)]) << i;
  }
  // A bookmark in a submenu opens its page; one more goes to the end of the last submenu.
  third->actions()[400]->trigger();
  EXPECT_EQ(window->UrlField->text(), "http://b.example/2400");
  window->AddBook("Added", "http://added.example/");
  // The new bookmark has index 2500, so it belongs at position 500 of the third submenu. That
  // submenu has already been filled, so the item must be made at once rather than at the next
  // showing.
  ASSERT_EQ(third->actions().size(), 501);
  EXPECT_EQ(third->actions()[500]->text(), "Added");
  EXPECT_EQ(window->BookmarkList.back()->MenuItem, third->actions()[500]);
  // Shortened, the list is one plain menu again.
  window->BookmarkList.resize(3);
  // The list was cut directly, which leaves the menu untouched until this call rebuilds it. The
  // pointer third is not used from here on, as its submenu is no longer in the menu.
  window->UpdateBookmarks();
  EXPECT_EQ(BookmarkItemTitles(), (std::vector<std::string>{"B0", "B1", "B2"}));
  ExpectItemsMatchList();
}

TEST_F(MainWindowBookmarks, TheThousandAndFirstBookmarkMovesTheListIntoSubmenus) {
  OpenWindow();
  for (int i = 0; i < 1000; ++i)
    window->AddBook("B" + std::to_string(i), "http://b.example/");
  // A thousand bookmarks is the most that still stand directly in the menu.
  ExpectItemsMatchList();
  window->AddBook("Last", "http://last.example/");
  EXPECT_EQ(BookmarkItemTitles(),
            (std::vector<std::string>{"Bookmarks 1 - 1000", "Bookmarks 1001 - 2000"}));
  QMenu* second = MenuItem(window->FixedBookmarkItems + 1)->menu();
  ASSERT_NE(second, nullptr);
  emit second->aboutToShow();
  // Index 1000 is the first of the second submenu, so that submenu holds a single item.
  ASSERT_EQ(second->actions().size(), 1);
  EXPECT_EQ(window->BookmarkList.back()->MenuItem, second->actions()[0]);
}

TEST_F(MainWindowBookmarks, MissingFileGivesNoBookmarksAndNoMessage) {
  OpenWindow();
  EXPECT_TRUE(BookmarkItemTitles().empty());
  EXPECT_TRUE(window->BookmarkList.empty());
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(MainWindowBookmarks, UnreadableFileIsToldOnStandardOutputAndKeptUntilAChange) {
  // A drawer in the file's place opens but cannot be read, nor replaced.
  std::filesystem::create_directories(bookmarkFile_ + "/inside");
  // Capturing starts before the window opens and ends after it is gone, so it covers both the
  // message from loading and anything the end would print.
  testing::internal::CaptureStdout();
  OpenWindow();
  window.reset();
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("Cannot read bookmarks file " + bookmarkFile_), std::string::npos)
      << output;
  // With nothing changed the end does not even try to write, so a file that could not be read is
  // not replaced by an empty list.
  EXPECT_EQ(output.find("Cannot write"), std::string::npos) << output;
  EXPECT_TRUE(requesters.Asked().empty());

  // A change is written at once; its failure reaches the user.
  OpenWindow();
  LoadTyped("http://example.com/page");
  CreateBookmarkItem()->trigger();
  BookmarkNameWin->CreateButton()->click();
  ASSERT_EQ(requesters.Texts().size(), 1u);
  EXPECT_NE(requesters.Texts()[0].find("Cannot write bookmarks file " + bookmarkFile_),
            std::string::npos)
      << requesters.Texts()[0];
  // The failed write does not take the bookmark back; it stays in the list and the menu.
  EXPECT_EQ(BookmarkItemTitles(), (std::vector<std::string>{"Example Page"}));
}

TEST_F(MainWindowBookmarks, CreateBookmarkBeforeAnyPageOpensNothing) {
  OpenWindow();
  CreateBookmarkItem()->trigger();
  EXPECT_FALSE(BookmarkNameWin->isVisible());
  EXPECT_TRUE(window->BookmarkList.empty());
}

TEST_F(MainWindowBookmarks, CreateBookmarkAddsTheFourthItemAndWritesTheFile) {
  OpenWindow();
  LoadTyped("http://example.com/page");
  CreateBookmarkItem()->trigger();
  ASSERT_TRUE(BookmarkNameWin->isVisible());
  EXPECT_EQ(BookmarkNameWin->windowTitle(), "Bookmark settings");
  EXPECT_EQ(BookmarkNameWin->GetBTitle(), "Example Page");
  EXPECT_EQ(BookmarkNameWin->GetBURL(), "http://example.com/page");
  // Nothing is added until the button is pressed.
  EXPECT_TRUE(window->BookmarkList.empty());

  BookmarkNameWin->TitleField()->setText("My\ttabbed page");
  BookmarkNameWin->CreateButton()->click();
  EXPECT_FALSE(BookmarkNameWin->isVisible());
  EXPECT_EQ(MenuItem(3)->text(), "My\ttabbed page");
  ExpectItemsMatchList();
  // The tab in the title becomes a space in the file, because there the first tab separates title
  // and URL. Written as it is, the line would be read back with the title "My".
  EXPECT_EQ(BookmarkFileText(), "My tabbed page\thttp://example.com/page\n");

  // The same page again: both bookmarks are kept and shown.
  CreateBookmarkItem()->trigger();
  BookmarkNameWin->CreateButton()->click();
  // The list keeps the tab although the file has a space. The second write must still recognise
  // the file's line as this bookmark, or it would be kept as another copy's and appear twice.
  EXPECT_EQ(BookmarkItemTitles(), (std::vector<std::string>{"My\ttabbed page", "Example Page"}));
  EXPECT_EQ(BookmarkFileText(), "My tabbed page\thttp://example.com/page\n"
                                "Example Page\thttp://example.com/page\n");
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(MainWindowBookmarks, EmptyFieldsGiveAnEmptyBookmark) {
  OpenWindow();
  LoadTyped("http://example.com/page");
  CreateBookmarkItem()->trigger();
  BookmarkNameWin->SetBTitle("");
  BookmarkNameWin->SetBURL("");
  BookmarkNameWin->CreateButton()->click();
  EXPECT_EQ(BookmarkItemTitles(), (std::vector<std::string>{""}));
  // Only the separator and the line end remain, so an empty bookmark still takes up a line.
  EXPECT_EQ(BookmarkFileText(), "\t\n");
}

TEST_F(MainWindowBookmarks, ClosingTheNameWindowOtherwiseAddsNothing) {
  OpenWindow();
  LoadTyped("http://example.com/page");
  CreateBookmarkItem()->trigger();
  BookmarkNameWin->close();
  EXPECT_TRUE(window->BookmarkList.empty());
  EXPECT_FALSE(std::filesystem::exists(bookmarkFile_));
}

TEST_F(MainWindowBookmarks, ChoosingABookmarkLoadsItsUrl) {
  WriteBookmarkFile("One\thttp://one.example/\nTwo\thttp://two.example/\n");
  OpenWindow();
  // Item 4 is the second bookmark: 3 fixed items plus index 1.
  MenuItem(4)->trigger();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(FormPosts().size(), 1u);
  EXPECT_EQ(Field(FormPosts()[0], "url"), "http://two.example/");
}

TEST_F(MainWindowBookmarks, ChoosingABookmarkWhileLoadingOnlyFillsTheUrlField) {
  WriteBookmarkFile("One\thttp://one.example/\n");
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  OpenWindow();
  window->UrlField->setText("http://example.com/slow");
  window->UrlAck();
  // Waiting until the request has reached the server makes sure a load is running when the
  // bookmark is chosen.
  ASSERT_TRUE(server.WaitForRequests(1, "/"));
  MenuItem(3)->trigger();
  EXPECT_EQ(window->UrlField->text(), "http://one.example/");
  // Released only once the answer is held, so that the release cannot come before the hold.
  ASSERT_TRUE(PumpUntil([this] { return server.StalledNow() == 1; }));
  server.ReleaseStalls();
  ASSERT_TRUE(WaitIdle());
  // A single post, for the slow page, shows that the choice neither broke off the running load nor
  // queued another.
  ASSERT_EQ(FormPosts().size(), 1u);
  EXPECT_EQ(Field(FormPosts()[0], "url"), "http://example.com/slow");
}

TEST_F(MainWindowBookmarks, ManagerEditsReachTheMenuAndTheFile) {
  WriteBookmarkFile("A\thttp://a.example/\nB\thttp://b.example/\nC\thttp://c.example/\n");
  OpenWindow();
  ManageBookmarksItem()->trigger();
  ASSERT_TRUE(BookmarkWindow->isVisible());
  QListWidget* rows = BookmarkWindow->List();
  ASSERT_EQ(rows->count(), 3);
  // C to the top, B renamed with Return, A removed.
  ASSERT_TRUE(rows->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
  // After the move the rows are C, A, B, so row 2 is B here and row 1 is A below. Return is sent
  // before the selection moves on to A.
  rows->setCurrentRow(2);
  BookmarkWindow->TitleField()->setText("B renamed");
  PressReturn(BookmarkWindow->TitleField());
  rows->setCurrentRow(1);
  ManagerButton("RemoveButton")->click();
  ManagerButton("OkButton")->click();

  EXPECT_FALSE(BookmarkWindow->isVisible());
  EXPECT_EQ(BookmarkItemTitles(), (std::vector<std::string>{"C", "B renamed"}));
  ExpectItemsMatchList();
  EXPECT_EQ(BookmarkFileText(), "C\thttp://c.example/\nB renamed\thttp://b.example/\n");

  // The rebuilt items open their bookmarks.
  MenuItem(3)->trigger();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(FormPosts().size(), 1u);
  EXPECT_EQ(Field(FormPosts()[0], "url"), "http://c.example/");
}

TEST_F(MainWindowBookmarks, ManagerOkWithoutChangesAndRemovingEverything) {
  WriteBookmarkFile("A\thttp://a/\nB\thttp://b/\n");
  OpenWindow();
  ManageBookmarksItem()->trigger();
  ManagerButton("OkButton")->click();
  EXPECT_EQ(BookmarkItemTitles(), (std::vector<std::string>{"A", "B"}));
  ExpectItemsMatchList();
  EXPECT_EQ(BookmarkFileText(), "A\thttp://a/\nB\thttp://b/\n");

  ManageBookmarksItem()->trigger();
  for (int i = 0; i < 2; ++i) {
    // Row 0 serves both times, since B moves up once A is removed.
    BookmarkWindow->List()->setCurrentRow(0);
    ManagerButton("RemoveButton")->click();
  }
  ManagerButton("OkButton")->click();
  EXPECT_TRUE(window->BookmarkList.empty());
  EXPECT_EQ(window->BookmarksMenu->actions().size(), 3);
  // The file still held A and B before this write. This window had loaded them, so they count as
  // removed here and are not kept as another copy's additions.
  EXPECT_EQ(BookmarkFileText(), "");
}

TEST_F(MainWindowBookmarks, CreateBookmarkClosesTheManagerWithoutWritingBack) {
  WriteBookmarkFile("A\thttp://a/\n");
  OpenWindow();
  LoadTyped("http://example.com/page");
  ManageBookmarksItem()->trigger();
  BookmarkWindow->List()->setCurrentRow(0);
  ManagerButton("RemoveButton")->click();
  CreateBookmarkItem()->trigger();
  EXPECT_FALSE(BookmarkWindow->isVisible());
  EXPECT_EQ(BookmarkWindow->List()->count(), 0);
  // The removal was made only in the manager's rows. Without its OK button it never reaches the
  // window's list, so A is still in the menu.
  EXPECT_EQ(BookmarkItemTitles(), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(BookmarkNameWin->isVisible());
}

TEST_F(MainWindowBookmarks, TheEndWritesWhatAddBookAdded) {
  OpenWindow();
  window->AddBook("", "https://www.example.org/long/path");
  EXPECT_EQ(BookmarkItemTitles(), (std::vector<std::string>{"https://www.example."}));
  EXPECT_FALSE(std::filesystem::exists(bookmarkFile_)); // AddBook alone writes nothing
  window.reset();
  // The file gets the shortened URL as the title, not the empty one that was passed in.
  EXPECT_EQ(BookmarkFileText(), "https://www.example.\thttps://www.example.org/long/path\n");
}

} // namespace
} // namespace orvani::test
