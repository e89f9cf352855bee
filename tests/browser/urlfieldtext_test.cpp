#include "browser/urlfieldtext.h"

#include <gtest/gtest.h>

#include "platform/os/codepage.h"

namespace orvani {
namespace {

TEST(PasteIntoUrlField, AnAddressReplacesOtherTextIsAppended) {
  EXPECT_EQ(PasteIntoUrlField("https://", "http://a.b/"), "http://a.b/");
  EXPECT_EQ(PasteIntoUrlField("old", "HTTPS://A.B/"), "HTTPS://A.B/");
  EXPECT_EQ(PasteIntoUrlField("https://", "www.a.b"), "https://www.a.b");
  EXPECT_EQ(PasteIntoUrlField("x", "htt"), "xhtt");
  EXPECT_EQ(PasteIntoUrlField("x", "httpx"), "httpx"); // only the first four bytes count
}

TEST(PageWindowTitle, TitleFromUtf8InTheSystemCodePage) {
  SetSystemCodePage(TCodePage::Latin1);
  EXPECT_EQ(PageWindowTitle("Gr\xC3\xBC\xC3\x9F"
                            "e"),
            "Orvani - Gr\xFC\xDF"
            "e");
  SetSystemCodePage(TCodePage::Utf8);
  EXPECT_EQ(PageWindowTitle("Gr\xC3\xBC\xC3\x9F"
                            "e"),
            "Orvani - Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(PageWindowTitle(""), "Orvani - ");
}

} // namespace
} // namespace orvani
