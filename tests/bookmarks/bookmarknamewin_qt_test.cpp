// The bookmark name window: its make-up, the fields' texts, "Create Bookmark" closing the window
// before the callback runs, Return creating the bookmark and Escape closing without one.
#include "bookmarks/bookmarknamewin_qt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/qt/windowid_qt.h"
#include "support/qtwindowtestenv.h"

namespace orvani {
namespace {

// Works the bookmark name window through its fields, its button and key presses, while OnComplete
// records the title and URL it is handed. The callback set in SetUp also checks the sender and
// that the window is already hidden, so the closing order is tested at every creation. The size of
// created_ therefore tells whether a bookmark was made or the window merely closed.
class BookmarkNameWinTest : public ::testing::Test {
protected:
  void SetUp() override {
    win_.OnComplete = [this](TBookmarkNameWin* sender) {
      EXPECT_EQ(sender, &win_);
      EXPECT_FALSE(sender->isVisible()); // closed before the callback runs
      // The texts are read after the window has closed, so closing must not clear the fields.
      created_.push_back({sender->GetBTitle(), sender->GetBURL()});
    };
  }

  TBookmarkNameWin win_;
  std::vector<std::pair<std::string, std::string>> created_;
};

TEST_F(BookmarkNameWinTest, WindowAsBuilt) {
  EXPECT_EQ(win_.windowTitle(), "Bookmark settings");
  EXPECT_EQ(WindowId(&win_), "NBmk");
  EXPECT_TRUE(win_.isWindow());
  EXPECT_EQ(win_.CreateButton()->text(), "Create Bookmark");
  EXPECT_EQ(win_.findChild<QPushButton*>("CreateBookmarkButton"), win_.CreateButton());
  EXPECT_TRUE(win_.TitleField()->text().isEmpty());
  EXPECT_TRUE(win_.UrlField()->text().isEmpty());
}

TEST_F(BookmarkNameWinTest, ButtonClosesThenHandsOverTheFieldsAsEdited) {
  win_.SetBTitle("Page title");
  win_.SetBURL("http://example.com/");
  EXPECT_EQ(win_.TitleField()->text(), "Page title");
  win_.show();
  // Edited after SetBURL, so the result shows that the field's current text is handed over and not
  // the text set earlier.
  win_.UrlField()->setText("http://example.com/edited");
  win_.CreateButton()->click();
  EXPECT_FALSE(win_.isVisible());
  ASSERT_EQ(created_.size(), 1u);
  EXPECT_EQ(created_[0].first, "Page title");
  EXPECT_EQ(created_[0].second, "http://example.com/edited");
}

TEST_F(BookmarkNameWinTest, ReturnCreatesAndEscapeClosesWithoutABookmark) {
  struct Case {
    QWidget* focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool creates;
  };
  const Case cases[] = {
      {win_.TitleField(), Qt::Key_Return, Qt::NoModifier, true},
      {win_.UrlField(), Qt::Key_Return, Qt::NoModifier, true},
      {win_.UrlField(), Qt::Key_Enter, Qt::KeypadModifier, true},
      {win_.CreateButton(), Qt::Key_Return, Qt::NoModifier, true},
      {win_.TitleField(), Qt::Key_Escape, Qt::NoModifier, false},
      {win_.CreateButton(), Qt::Key_Escape, Qt::NoModifier, false},
      {win_.UrlField(), Qt::Key_A, Qt::ControlModifier, false}, // the field's own key
  };
  // One window serves all cases. Each round empties the record, refills the fields and shows the
  // window again, since the round before may have closed it.
  for (const Case& c : cases) {
    created_.clear();
    win_.SetBTitle("T");
    win_.SetBURL("http://example.com/");
    win_.show();
    c.focus->setFocus();
    QTest::keyClick(c.focus, c.key, c.modifiers);
    // Exactly one entry, so a Return handled by both the field and the button would be noticed.
    EXPECT_EQ(created_.size(), c.creates ? 1u : 0u) << c.focus->objectName().toStdString();
    // Ctrl+A neither creates nor closes, so after it the window must still be visible.
    const bool closes = c.creates || c.key == Qt::Key_Escape;
    EXPECT_EQ(win_.isVisible(), !closes) << c.focus->objectName().toStdString();
    // A missing entry was reported above; the size check lets the remaining cases run without
    // indexing an empty vector.
    if (c.creates && !created_.empty()) {
      EXPECT_EQ(created_[0], std::make_pair(std::string("T"), std::string("http://example.com/")));
    }
  }
}

TEST_F(BookmarkNameWinTest, WithoutACallbackTheButtonOnlyCloses) {
  // With no callback set, the click must skip the call and still close the window.
  win_.OnComplete = nullptr;
  win_.show();
  win_.CreateButton()->click();
  EXPECT_FALSE(win_.isVisible());
}

} // namespace
} // namespace orvani
