// The bookmark manager on its own: the window as built, "Ok" without changes, removing rows,
// reordering by moving rows, edits confirmed or not with Return, "New", "Cancel" and the close
// request, and what the completion callback sees.
#include "bookmarks/bookmarkwindow_qt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/qt/widgets_qt.h"
#include "support/qtwindowtestenv.h"

namespace orvani {
namespace {

// Exercises the bookmark manager, which edits copies of a bookmark list and writes them back only
// on "Ok". A typical test hands target_ to Execute, works the rows and fields, closes the window
// one way or another and then looks at target_. Lists are reduced to title and URL pairs so that
// they compare by value, without pointers or menu items. The snapshots in completedWith_ show how
// often the callback ran and what the list held at that moment.
struct TEntry {
  std::string Title;
  std::string URL;
  bool operator==(const TEntry&) const = default;
};

std::vector<TEntry> Entries(const TBookmarkList& list) {
  std::vector<TEntry> entries;
  for (const auto& bookmark : list)
    entries.push_back({bookmark->Title, bookmark->URL});
  return entries;
}

class BookmarkWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"A", "B", "C"}) {
      target_.push_back(MakeBookmark(name, std::string("http://") + name + "/"));
      // Each bookmark gets its own address, so a reference that ends up on the wrong bookmark can
      // be told apart.
      target_.back()->MenuItem = &menuItems_[target_.size() - 1];
    }
    win_.OnComplete = [this](TBookmarkWindow* sender) {
      EXPECT_EQ(sender, &win_);
      // Taken inside the callback, so it shows that the list had been written back before the
      // callback ran.
      completedWith_.push_back(Entries(target_));
    };
  }

  QPushButton* Button(const char* name) {
    auto* button = win_.findChild<QPushButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
  // The texts the rows show, in row order.
  std::vector<std::string> Shown() const {
    std::vector<std::string> shown;
    for (int row = 0; row < win_.List()->count(); ++row)
      shown.push_back(QStringToSystem(win_.List()->item(row)->text()));
    return shown;
  }
  void Select(int row) { win_.List()->setCurrentRow(row); }
  // Types text into a field and, when confirm, presses Return there.
  static void Type(QLineEdit* field, const QString& text, bool confirm) {
    field->setText(text);
    if (confirm) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      // sendEvent delivers at once and does not take ownership, so the events can live on the
      // stack and the edit is complete when Type returns.
      QApplication::sendEvent(field, &press);
      QApplication::sendEvent(field, &release);
    }
  }
  // Moves row `from` to stand before row `before`, as a drag does.
  void MoveRow(int from, int before) {
    // The target row is counted as before the move: moving 2 before 0 turns A, B, C into C, A, B.
    ASSERT_TRUE(win_.List()->model()->moveRow(QModelIndex(), from, QModelIndex(), before));
  }
  // Closing empties the rows, the copies and the title field alike, whichever way the window was
  // closed.
  void ExpectClosed() {
    EXPECT_FALSE(win_.isVisible());
    EXPECT_EQ(win_.List()->count(), 0);
    EXPECT_TRUE(win_.WorkingList().empty());
    EXPECT_FALSE(win_.TitleField()->isEnabled());
    EXPECT_TRUE(win_.TitleField()->text().isEmpty());
  }

  // Declared before win_ and so destroyed after it; the list outlives the window it is handed to.
  TBookmarkList target_;
  // Only the addresses matter; the numbers are not read.
  int menuItems_[3] = {};
  TBookmarkWindow win_;
  std::vector<std::vector<TEntry>> completedWith_;
};

// What SetUp puts into target_, spelt out to compare with after edits that must leave no trace.
const std::vector<TEntry> kABC = {{"A", "http://A/"}, {"B", "http://B/"}, {"C", "http://C/"}};

TEST_F(BookmarkWindowTest, WindowAsBuilt) {
  EXPECT_EQ(win_.windowTitle(), "Manage Bookmarks");
  EXPECT_EQ(HelpNode(&win_), "BookmarkWindow");
  EXPECT_TRUE(win_.isWindow());
  for (const char* name : {"NewButton", "RemoveButton", "OkButton", "CancelButton"})
    Button(name);
  EXPECT_EQ(Button("OkButton")->text(), "Ok");
  EXPECT_EQ(win_.List()->dragDropMode(), QAbstractItemView::InternalMove);
  // With no row selected there is no bookmark to edit, so both fields are locked.
  EXPECT_FALSE(win_.TitleField()->isEnabled());
  EXPECT_FALSE(win_.UrlField()->isEnabled());
  EXPECT_EQ(win_.List()->count(), 0);
}

TEST_F(BookmarkWindowTest, ExecuteShowsCopiesAndOkWithoutChangesKeepsTheList) {
  win_.Execute(target_);
  EXPECT_TRUE(win_.isVisible());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C"}));
  // A row's own text is the index of its copy in WorkingList; the title is only what it displays.
  // Reordering therefore moves indices, not bookmarks.
  EXPECT_EQ(win_.RowTexts(), (std::vector<std::string>{"0", "1", "2"}));
  // Copies, not the bookmarks themselves.
  ASSERT_EQ(win_.WorkingList().size(), 3u);
  EXPECT_NE(win_.WorkingList()[0].get(), target_[0].get());

  Select(1);
  EXPECT_TRUE(win_.TitleField()->isEnabled());
  EXPECT_EQ(win_.TitleField()->text(), "B");
  EXPECT_EQ(win_.UrlField()->text(), "http://B/");

  Button("OkButton")->click();
  ASSERT_EQ(completedWith_.size(), 1u);
  EXPECT_EQ(completedWith_[0], kABC);
  EXPECT_EQ(Entries(target_), kABC);
  // The menu item references travel with the copies.
  EXPECT_EQ(target_[2]->MenuItem, &menuItems_[2]);
  ExpectClosed();
}

TEST_F(BookmarkWindowTest, RemovingEveryRowEmptiesTheList) {
  win_.Execute(target_);
  Button("RemoveButton")->click(); // nothing selected: nothing removed
  EXPECT_EQ(win_.List()->count(), 3);
  for (int i = 0; i < 3; ++i) {
    // The rows below move up after each removal, so row 0 is the next one to go.
    Select(0);
    Button("RemoveButton")->click();
  }
  EXPECT_EQ(win_.List()->count(), 0);
  EXPECT_FALSE(win_.TitleField()->isEnabled());
  EXPECT_EQ(win_.WorkingList().size(), 3u); // the copies stay until the window closes
  Button("OkButton")->click();
  // The result follows the rows and not the copies: no rows give an empty list although three
  // copies were still held.
  EXPECT_TRUE(target_.empty());
  ASSERT_EQ(completedWith_.size(), 1u);
  EXPECT_TRUE(completedWith_[0].empty());
}

TEST_F(BookmarkWindowTest, RemovingOneRowKeepsTheOthersInOrder) {
  win_.Execute(target_);
  Select(1);
  Button("RemoveButton")->click();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "C"}));
  Button("OkButton")->click();
  // The rows left are "0" and "2", so the list shrinks to two entries filled from copies 0 and 2.
  EXPECT_EQ(Entries(target_), (std::vector<TEntry>{{"A", "http://A/"}, {"C", "http://C/"}}));
}

TEST_F(BookmarkWindowTest, MovingTheLastRowToTheTopMakesItFirst) {
  win_.Execute(target_);
  MoveRow(2, 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"C", "A", "B"}));
  // The indices travelled with their rows, while the working list itself kept its order.
  EXPECT_EQ(win_.RowTexts(), (std::vector<std::string>{"2", "0", "1"}));
  Button("OkButton")->click();
  EXPECT_EQ(Entries(target_),
            (std::vector<TEntry>{{"C", "http://C/"}, {"A", "http://A/"}, {"B", "http://B/"}}));
}

TEST_F(BookmarkWindowTest, OnlyEditsConfirmedWithReturnAreTaken) {
  win_.Execute(target_);
  Select(0);
  // Return stores the title in the working copy, and the row shows it at once.
  Type(win_.TitleField(), "A renamed", true);
  EXPECT_EQ(Shown()[0], "A renamed");
  Type(win_.UrlField(), "http://a.example/", true);
  Select(1);
  Type(win_.TitleField(), "B not confirmed", false);
  Type(win_.UrlField(), "http://b.not/", false);
  // "Ok" takes the working copies and not the fields, so the texts still standing there for B are
  // lost.
  Button("OkButton")->click();
  EXPECT_EQ(Entries(target_),
            (std::vector<TEntry>{
                {"A renamed", "http://a.example/"}, {"B", "http://B/"}, {"C", "http://C/"}}));
}

TEST_F(BookmarkWindowTest, CancelAndCloseDropEveryEdit) {
  // Both rounds use the same window and list, so the second also shows that the window can be
  // opened again after "Cancel".
  for (const bool useCancel : {true, false}) {
    win_.Execute(target_);
    Select(2);
    // Even a confirmed edit changes only the copy, so dropping the copies is enough to undo it.
    Type(win_.TitleField(), "C renamed", true);
    EXPECT_EQ(Shown()[2], "C renamed");
    Select(0);
    Button("RemoveButton")->click();
    if (useCancel)
      Button("CancelButton")->click();
    else
      win_.close();
    EXPECT_EQ(Entries(target_), kABC) << useCancel;
    EXPECT_TRUE(completedWith_.empty());
    ExpectClosed();
  }
}

TEST_F(BookmarkWindowTest, ReturnOutsideTheFieldsIsOkAndEscapeIsCancel) {
  win_.Execute(target_);
  Select(2);
  Type(win_.TitleField(), "C renamed", true);
  // Return confirmed the field only; on the list it is "Ok".
  EXPECT_TRUE(win_.isVisible());
  // The key has to reach the list, because Return in a field confirms that field and leaves the
  // window open.
  win_.List()->setFocus();
  QTest::keyClick(win_.List(), Qt::Key_Return);
  ASSERT_EQ(completedWith_.size(), 1u);
  EXPECT_EQ(Entries(target_)[2], (TEntry{"C renamed", "http://C/"}));
  EXPECT_FALSE(win_.isVisible());

  // Escape, from a field too, drops the edits as "Cancel" does.
  win_.Execute(target_);
  Select(0);
  Type(win_.TitleField(), "A renamed", true);
  win_.TitleField()->setFocus();
  QTest::keyClick(win_.TitleField(), Qt::Key_Escape);
  EXPECT_EQ(Entries(target_)[0], (TEntry{"A", "http://A/"}));
  // Still the one entry from "Ok" above; Escape did not run the callback.
  EXPECT_EQ(completedWith_.size(), 1u);
  ExpectClosed();
}

TEST_F(BookmarkWindowTest, NewAppendsANewBookmarkAndSelectsIt) {
  win_.Execute(target_);
  Button("NewButton")->click();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C", "New Bookmark"}));
  // Rows count from 0, so 3 is the fourth row, the new one.
  EXPECT_EQ(win_.List()->currentRow(), 3);
  EXPECT_TRUE(win_.TitleField()->isEnabled());
  EXPECT_EQ(win_.TitleField()->text(), "New Bookmark");
  EXPECT_EQ(win_.UrlField()->text(), "https://");
  // Nothing was typed, so the preset title and URL are taken as they stand.
  Button("OkButton")->click();
  ASSERT_EQ(target_.size(), 4u);
  EXPECT_EQ(Entries(target_).back(), (TEntry{"New Bookmark", "https://"}));
  // The other entries bring their menu item along from the list; a new one has none to bring.
  EXPECT_EQ(target_.back()->MenuItem, nullptr);
}

TEST_F(BookmarkWindowTest, NewRebuildsRowsFromTheWorkingList) {
  // Rows removed or moved earlier come back in working-list order when a new entry is added.
  win_.Execute(target_);
  MoveRow(2, 0);
  // After the move the rows read C, A, B, so row 1 is A and its removal leaves C, B. "New" then
  // brings A back and restores the order A, B, C ahead of the new entry.
  Select(1);
  Button("RemoveButton")->click();
  Button("NewButton")->click();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C", "New Bookmark"}));
}

TEST_F(BookmarkWindowTest, ExecuteAgainStartsFromTheListAsItIsThen) {
  win_.Execute(target_);
  Select(0);
  Type(win_.TitleField(), "edited", true);
  target_.pop_back();
  // The window is still open here. The second call must drop the confirmed edit and read the list
  // afresh, which now has two entries.
  win_.Execute(target_);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B"}));
}

} // namespace
} // namespace orvani
