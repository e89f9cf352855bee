// The long-text window: what "Send Text" hands over, that the text stays after sending, "Clear",
// and the window closing on send.
#include "browser/textinputunit_qt.h"
#include "platform/os/codepage.h"
#include "support/qtwindowtestenv.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <vector>

namespace orvani {
namespace {

class TextInputWinTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetSystemCodePage(TCodePage::Utf8);
    win_.OnSendText = [this](TTextInputWin* sender) {
      EXPECT_EQ(sender, &win_);
      // The window is still open while its owner reads the text.
      EXPECT_TRUE(sender->isVisible());
      sent_.push_back(sender->GetText());
    };
  }
  void TearDown() override { SetSystemCodePage(TCodePage::Utf8); }

  QPushButton* Button(const char* name) {
    auto* button = win_.findChild<QPushButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }

  TTextInputWin win_;
  std::vector<std::string> sent_;
};

TEST_F(TextInputWinTest, WindowAsBuilt) {
  EXPECT_EQ(win_.windowTitle(), "Text send");
  EXPECT_TRUE(win_.isWindow());
  EXPECT_EQ(Button("ClearButton")->text(), "Clear");
  EXPECT_EQ(Button("SendTextButton")->text(), "Send Text");
  EXPECT_NE(win_.findChild<QPlainTextEdit*>("TextEditor"), nullptr);
}

TEST_F(TextInputWinTest, SendHandsOverTheTextClosesAndKeepsIt) {
  win_.show();
  win_.Editor()->setPlainText(QStringLiteral("first line\nsecond line\n\nlast"));
  Button("SendTextButton")->click();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0], "first line\nsecond line\n\nlast");
  EXPECT_FALSE(win_.isVisible());

  // Reopened, the window shows the text sent last, and sends it again.
  win_.show();
  EXPECT_EQ(win_.Editor()->toPlainText(), QStringLiteral("first line\nsecond line\n\nlast"));
  Button("SendTextButton")->click();
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1], sent_[0]);
}

TEST_F(TextInputWinTest, EmptyEditorAndClearSendEmptyText) {
  win_.show();
  Button("SendTextButton")->click();
  win_.show();
  win_.Editor()->setPlainText(QStringLiteral("to be cleared"));
  Button("ClearButton")->click();
  EXPECT_TRUE(win_.Editor()->toPlainText().isEmpty());
  EXPECT_TRUE(win_.isVisible()); // "Clear" does not close
  Button("SendTextButton")->click();
  EXPECT_EQ(sent_, (std::vector<std::string>{"", ""}));
}

TEST_F(TextInputWinTest, NoHandlerStillCloses) {
  win_.OnSendText = nullptr;
  win_.show();
  Button("SendTextButton")->click();
  EXPECT_FALSE(win_.isVisible());
}

TEST_F(TextInputWinTest, TextInTheSystemCodePage) {
  SetSystemCodePage(TCodePage::Latin1);
  win_.Editor()->setPlainText(QString::fromUtf8("gr\u00fc\u00dfe\n\u20ac"));
  // Latin-1 bytes; the euro sign has no place in it.
  EXPECT_EQ(win_.GetText(), "gr\xfc\xdf"
                            "e\n?");
}

} // namespace
} // namespace orvani
