// Clipboard unit 0 on the desktop clipboard: our stream comes back byte for byte, other programs
// see its text, and text another program left is read as FTXT.
#include "platform/clipboardunit_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/ftxtcodec.h"

namespace orvani {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "clipboardunit_qt_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class DesktopClipboard : public ::testing::Test {
protected:
  void SetUp() override {
    App();
    InstallDesktopClipboard();
  }
  void TearDown() override { SetClipboardUnit(0, nullptr); }
};

TEST_F(DesktopClipboard, OurStreamComesBackWholeAndOthersSeeItsText) {
  // A form with a font chunk before its text: the exact stream is kept, not rebuilt from the text.
  const std::string stream = std::string("FORM\0\0\0\x1E"
                                         "FTXT",
                                         12) +
                             std::string("FONS\0\0\0\x04\0\0\0\0", 12) +
                             std::string("CHRS\0\0\0\x05"
                                         "hello\0",
                                         14);
  ASSERT_TRUE(ClipboardUnit(0)->WriteStream(stream));
  EXPECT_EQ(ClipboardUnit(0)->ReadStream(), stream);
  EXPECT_EQ(QApplication::clipboard()->text(), "hello");
  EXPECT_EQ(GetTextFromClip(0), "hello");
}

TEST_F(DesktopClipboard, TextLeftByAnotherProgramIsReadInTheSystemCodePage) {
  SetSystemCodePage(TCodePage::Latin1);
  QApplication::clipboard()->setText(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                       "e"));
  EXPECT_EQ(ClipboardUnit(0)->ReadStream(), EncodeFtxt("Gr\xFC\xDF"
                                                       "e"));
  EXPECT_EQ(GetTextFromClip(0), "Gr\xFC\xDF"
                                "e");
  ASSERT_TRUE(PutTextToClip(0, "\xE4"));
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("\xC3\xA4"));
  SetSystemCodePage(TCodePage::Utf8);
}

TEST_F(DesktopClipboard, EmptyClipboardHasNoText) {
  QApplication::clipboard()->clear();
  EXPECT_EQ(ClipboardUnit(0)->ReadStream(), std::string());
  EXPECT_EQ(GetTextFromClip(0), "");
  // Other units stay in the process.
  ASSERT_TRUE(PutTextToClip(1, "unit one"));
  EXPECT_EQ(GetTextFromClip(1), "unit one");
  EXPECT_EQ(GetTextFromClip(0), "");
}

} // namespace
} // namespace orvani
