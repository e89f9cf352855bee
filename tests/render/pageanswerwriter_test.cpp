/*
 * Checks the server's answers mostly by round trip: page and position answers are written, then
 * read back with the client's own parsers, and the fields compared. Writer and reader therefore
 * have to change together. Error and clipboard answers are compared as text.
 */
#include "render/pageanswerwriter.h"

#include <gtest/gtest.h>

#include "protocol/posanswer.h"
#include "protocol/textutil.h"
#include "protocol/wrphtml.h"

namespace orvani::render {
namespace {

// The answers are checked by reading them the way the client does.

TEST(WritePageAnswer, TheClientReadsEveryPart) {
  TPageAnswer a;
  // The ampersand, angle brackets, quotes and the two UTF-8 bytes of the accented letter must all
  // come back unchanged, so escaping and unescaping have to match.
  a.Title = "Tom & Jerry <\"quoted\"> WRP caf\xc3\xa9";
  a.PageUrl = "https://a.example/s?q=1&r=\"2\"";
  a.PicturePath = "/img/0123abcd.gif";
  a.MapPath = "/map/feedbeef.map";
  a.Width = 640;
  a.Height = 480;
  a.DownloadUrl = "http://127.0.0.1:9/dl/abc/my%20file.zip";
  a.DownloadMime = "application/zip";
  const std::string html = WritePageAnswer(a);
  ASSERT_TRUE(html.starts_with("<HTML>"));
  TWrpAnswer read = ReadWrpAnswer(html);
  EXPECT_EQ(read.Title, a.Title);
  EXPECT_EQ(read.Url, a.PageUrl);
  EXPECT_EQ(read.PicturePath, a.PicturePath);
  EXPECT_EQ(read.MapPath, a.MapPath);
  EXPECT_EQ(read.DownloadLink, a.DownloadUrl);
  EXPECT_EQ(read.DownloadMime, a.DownloadMime);
  EXPECT_EQ(read.ServerVersionText, kServerVersionText);
  EXPECT_NE(read.WRPVersionText.find("Web Rendering Proxy"), std::string::npos);

  // The URL alone decides whether a download is offered: DownloadMime is still set here.
  a.DownloadUrl.clear();
  TWrpAnswer noOffer = ReadWrpAnswer(WritePageAnswer(a));
  EXPECT_EQ(noOffer.DownloadLink, "");
}

TEST(WriteErrorAnswer, OneLineThatIsNoPage) {
  const std::string answer = WriteErrorAnswer("first\nsecond");
  EXPECT_EQ(FirstLine(answer), "first second");
  EXPECT_EQ(SplitLines(answer).size(), 1u);
  // A text that looks like markup is never taken for a page answer.
  EXPECT_FALSE(WriteErrorAnswer("<html> broken").starts_with("<"));
}

TEST(WritePosAnswer, TheClientReadsLinkAndArea) {
  // The line break after the link must not reach the client. The numbers are edges, not a size:
  // with left 1 and 30 given, Right is 30, not 31.
  auto read = ParsePosAnswer(WritePosAnswer("https://a.example/x\n", 1, 2, 30, 40));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Link, "https://a.example/x");
  EXPECT_EQ(read->LinkRect.Left, 1);
  EXPECT_EQ(read->LinkRect.Top, 2);
  EXPECT_EQ(read->LinkRect.Right, 30);
  EXPECT_EQ(read->LinkRect.Bottom, 40);
}

TEST(WriteClipboardAnswer, QuotedWithLineBreaksAsBackslashN) {
  // CR and LF together become one escaped break, a backslash and an n. Empty text still gives the
  // pair of quotes.
  EXPECT_EQ(WriteClipboardAnswer("two\r\nlines"), "\"two\\nlines\"");
  EXPECT_EQ(WriteClipboardAnswer(""), "\"\"");
}

} // namespace
} // namespace orvani::render
