// The bookmark name window: its make-up, the fields' texts, "Create Bookmark" closing the window
// before the callback runs, and Return in a field creating nothing.
#include "bookmarks/bookmarknamewin_qt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/qt/windowid_qt.h"
#include "support/qtwindowtestenv.h"

namespace orvani {
namespace {

class BookmarkNameWinTest : public ::testing::Test {
protected:
  void SetUp() override {
    win_.OnComplete = [this](TBookmarkNameWin* sender) {
      EXPECT_EQ(sender, &win_);
      EXPECT_FALSE(sender->isVisible()); // closed before the callback runs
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
  win_.UrlField()->setText("http://example.com/edited");
  win_.CreateButton()->click();
  EXPECT_FALSE(win_.isVisible());
  ASSERT_EQ(created_.size(), 1u);
  EXPECT_EQ(created_[0].first, "Page title");
  EXPECT_EQ(created_[0].second, "http://example.com/edited");
}

TEST_F(BookmarkNameWinTest, ReturnInAFieldCreatesNothing) {
  win_.show();
  for (QLineEdit* field : {win_.TitleField(), win_.UrlField()}) {
    field->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
  }
  EXPECT_TRUE(created_.empty());
  EXPECT_TRUE(win_.isVisible());
}

TEST_F(BookmarkNameWinTest, WithoutACallbackTheButtonOnlyCloses) {
  win_.OnComplete = nullptr;
  win_.show();
  win_.CreateButton()->click();
  EXPECT_FALSE(win_.isVisible());
}

} // namespace
} // namespace orvani
