// Clipboard unit 0 on the desktop clipboard: what the program puts there reads back as plain
// text for other programs and as our exact stream for us; other programs' plain text reads
// through unit 0; texts convert between the system code page and UTF-8.
#include "platform/qt/clipboard_qt.h"

#include "platform/os/codepage.h"
#include "support/qtwindowtestenv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>
#include <thread>

namespace orvani {
namespace {

class DesktopClipboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetSystemCodePage(TCodePage::Utf8);
    InstallDesktopClipboard();
    Clipboard()->clear();
  }
  void TearDown() override {
    RemoveDesktopClipboard();
    SetSystemCodePage(TCodePage::Utf8);
  }

  static QClipboard* Clipboard() { return QGuiApplication::clipboard(); }
  static std::string OwnStream() {
    const QByteArray bytes = Clipboard()->mimeData()->data(kFtxtMimeType);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
};

TEST_F(DesktopClipboardTest, PutTextIsPlainTextAndOurStream) {
  EXPECT_TRUE(PutTextToClip(0, "abc"));
  EXPECT_EQ(Clipboard()->text(), "abc");
  EXPECT_EQ(OwnStream(), std::string("FORM\0\0\0\x10"
                                     "FTXTCHRS\0\0\0\x03"
                                     "abc\0",
                                     24));
  EXPECT_EQ(GetTextFromClip(0), "abc");

  EXPECT_TRUE(PutTextToClip(0, "two\nlines"));
  EXPECT_EQ(Clipboard()->text(), "two\nlines");
  EXPECT_EQ(GetTextFromClip(0), "two\nlines");

  // The empty text too is put, replacing what was there.
  EXPECT_TRUE(PutTextToClip(0, ""));
  EXPECT_EQ(Clipboard()->text(), "");
  EXPECT_EQ(OwnStream().size(), 20u);
  EXPECT_EQ(GetTextFromClip(0), "");
}

TEST_F(DesktopClipboardTest, OtherProgramsPlainTextReadsThroughUnitZero) {
  Clipboard()->setText(QString::fromUtf8("from the desktop \u00e4"));
  EXPECT_EQ(GetTextFromClip(0), "from the desktop \xC3\xA4");
  // Other units stay in the process.
  EXPECT_EQ(GetTextFromClip(1), "");
}

TEST_F(DesktopClipboardTest, OurStreamIsPreferredOverThePlainText) {
  // Bytes that are no UTF-8 survive only in our stream; the plain text beside them cannot hold
  // them, yet the program reads back exactly what it put.
  EXPECT_TRUE(PutTextToClip(0, "raw \xE4\xFF"));
  EXPECT_EQ(GetTextFromClip(0), "raw \xE4\xFF");

  auto* both = new QMimeData;
  both->setData(kFtxtMimeType, QByteArray("FORM\0\0\0\x10"
                                          "FTXTCHRS\0\0\0\x03"
                                          "our\0",
                                          24));
  both->setText("theirs");
  Clipboard()->setMimeData(both);
  EXPECT_EQ(GetTextFromClip(0), "our");
}

TEST_F(DesktopClipboardTest, Latin1CodePageConvertsBothWays) {
  SetSystemCodePage(TCodePage::Latin1);
  EXPECT_TRUE(PutTextToClip(0, "gr\xFC\xDF "
                               "\xA9\xFF"));
  EXPECT_EQ(Clipboard()->text(), QString::fromUtf8("gr\u00fc\u00df \u00a9\u00ff"));
  EXPECT_EQ(GetTextFromClip(0), "gr\xFC\xDF \xA9\xFF");

  Clipboard()->setText(QString::fromUtf8("\u00c4rger \u20ac"));
  // A character outside ISO-8859-1 becomes "?".
  EXPECT_EQ(GetTextFromClip(0), "\xC4rger ?");
}

TEST_F(DesktopClipboardTest, NoTextOnTheClipboardGivesEmpty) {
  EXPECT_EQ(GetTextFromClip(0), "");
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  Clipboard()->setImage(picture);
  EXPECT_EQ(GetTextFromClip(0), "");
}

TEST_F(DesktopClipboardTest, OtherThreadsCannotOpenTheDesktopClipboard) {
  Clipboard()->setText("kept");
  bool put = true;
  std::string got = "unset";
  std::thread worker([&] {
    put = PutTextToClip(0, "from a worker");
    got = GetTextFromClip(0);
  });
  worker.join();
  EXPECT_FALSE(put);
  EXPECT_EQ(got, "");
  EXPECT_EQ(Clipboard()->text(), "kept");
}

} // namespace
} // namespace orvani
