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

TEST(UrlFieldRefusal, SaysWhyNothingIsLoaded) {
  const std::vector<TSearchEngine> engines = {{"Wiki", "w", "https://w.example/%s"}};
  struct Case {
    std::string Text;
    int32_t DefaultEngine;
    std::string Said;
  };
  const Case cases[] = {
      {"http://intranet/", 0, "Not a valid web address: http://intranet/"},
      {"  HTTPS://a..b", 0, "Not a valid web address:   HTTPS://a..b"},
      {"foo:bar", 0, "No search engine has the shortcut \"foo\""},
      {"W:Amiga", 0, "No search engine has the shortcut \"W\""},
      {"http:/x.y", 0, "No search engine has the shortcut \"http\""},
      {"hello world", 3, "No default search engine: choose one in the settings"},
      {"hello world", -1, "No default search engine: choose one in the settings"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlFieldRefusal(c.Text, engines, c.DefaultEngine), c.Said) << c.Text;
  }
  EXPECT_EQ(UrlFieldRefusal("hello", {}, 0),
            "No default search engine: choose one in the settings");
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
