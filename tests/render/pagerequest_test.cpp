/*
 * Checks how the server reads what a client asks for: the page form, the page's address, and the
 * click and point queries. The readers return a value or an error text, and the tests look for a
 * fragment of that text to see that the right check refused. CheckPageUrl differs: it returns only
 * the error, empty when the address is accepted.
 */
#include "render/pagerequest.h"

#include <gtest/gtest.h>

#include "protocol/formbody.h"

namespace orvani::render {
namespace {

// Decodes the body before reading it, so the cases are written percent-encoded as they are sent,
// and uses the default limits.
TReadResult<TPageRequest> Read(const std::string& body) {
  return ReadPageRequest(ParseFormBody(body), TRequestLimits());
}

TEST(ReadPageRequest, ReadsEveryFieldOfAPageForm) {
  // h=0 is a valid height and stays 0 even with mh given; mh then sets only ViewHeight. The name
  // "iff" selects the Ilbm kind.
  auto r = Read("url=https%3A%2F%2Fwww.aminet.net%2F&w=1280&h=0&mh=700&z=1.5&t=iff&c=64&"
                "lang=de-DE%2Cen&Fn=Pd");
  ASSERT_TRUE(r.Value) << r.Error;
  EXPECT_EQ(r.Value->Url, "https://www.aminet.net/");
  EXPECT_EQ(r.Value->Width, 1280);
  EXPECT_EQ(r.Value->Height, 0);
  EXPECT_EQ(r.Value->ViewHeight, 700);
  EXPECT_DOUBLE_EQ(r.Value->Zoom, 1.5);
  EXPECT_EQ(r.Value->Kind, TPictureKind::Ilbm);
  EXPECT_EQ(r.Value->Colors, 64);
  EXPECT_EQ(r.Value->Languages, "de-DE,en");
  EXPECT_EQ(r.Value->Action, TPageAction::PageDown);

  // A k field makes the request a Text action without any Fn.
  auto text = Read("url=http%3A%2F%2Fa%2F&k=hello%20world");
  ASSERT_TRUE(text.Value);
  EXPECT_EQ(text.Value->Action, TPageAction::Text);
  EXPECT_EQ(text.Value->Text, "hello world");
  // Without "h" the view height is the picture height (width mode "other" sends no w nor h).
  auto noHeight = Read("url=http%3A%2F%2Fa%2F&mh=500");
  ASSERT_TRUE(noHeight.Value);
  EXPECT_EQ(noHeight.Value->Height, 500);
  // A missing w falls back to 1024, whereas w=0 is refused as an error.
  EXPECT_EQ(noHeight.Value->Width, 1024);
}

TEST(ReadPageRequest, EveryFunctionName) {
  // The arrow keys are named by the characters ^, v, > and <. Three of them are percent-encoded
  // here and must be decoded before the name is looked up.
  const std::pair<const char*, TPageAction> cases[] = {
      {"Bk", TPageAction::Back},     {"Fw", TPageAction::Forward}, {"St", TPageAction::Reget},
      {"Re", TPageAction::Reload},   {"Pu", TPageAction::PageUp},  {"Pd", TPageAction::PageDown},
      {"%5E", TPageAction::KeyUp},   {"v", TPageAction::KeyDown},  {"%3E", TPageAction::KeyRight},
      {"%3C", TPageAction::KeyLeft}, {"Rt", TPageAction::Return},  {"Bs", TPageAction::Backspace},
      {"Hm", TPageAction::Home},     {"En", TPageAction::End}};
  for (const auto& [name, action] : cases) {
    auto r = Read(std::string("url=http%3A%2F%2Fa%2F&Fn=") + name);
    ASSERT_TRUE(r.Value) << name;
    EXPECT_EQ(r.Value->Action, action) << name;
  }
}

TEST(ReadPageRequest, RefusesMalformedAndOversizedForms) {
  // An empty url counts as missing. Numbers must be valid to their last character, so z=1.0x
  // fails, and unknown names for t or Fn are refused instead of replaced by a default.
  const std::pair<const char*, const char*> cases[] = {
      {"", "no url"},
      {"w=100", "no url"},
      {"url=", "no url"},
      {"url=http%3A%2F%2Fa%2F&w=abc", "w must be"},
      {"url=http%3A%2F%2Fa%2F&w=0", "w must be"},
      {"url=http%3A%2F%2Fa%2F&w=8193", "w must be"},
      {"url=http%3A%2F%2Fa%2F&h=99999999", "h must be"},
      {"url=http%3A%2F%2Fa%2F&h=-1", "h must be"},
      {"url=http%3A%2F%2Fa%2F&mh=0", "mh must be"},
      {"url=http%3A%2F%2Fa%2F&z=0", "z must be"},
      {"url=http%3A%2F%2Fa%2F&z=1.0x", "z must be"},
      {"url=http%3A%2F%2Fa%2F&t=bmp", "unknown picture format"},
      {"url=http%3A%2F%2Fa%2F&c=1", "c must be"},
      {"url=http%3A%2F%2Fa%2F&Fn=Zz", "unknown function"},
  };
  for (const auto& [body, error] : cases) {
    auto r = Read(body);
    EXPECT_FALSE(r.Value) << body;
    EXPECT_NE(r.Error.find(error), std::string::npos) << body << ": " << r.Error;
    // The error has to stay on one line, whichever field caused it.
    EXPECT_EQ(r.Error.find('\n'), std::string::npos);
  }
  TRequestLimits limits;
  // The limit is inclusive: 10 bytes pass and 11 are refused. The fields are passed already
  // decoded, since Read would apply the default limits.
  limits.MaxTextBytes = 10;
  auto longText = ReadPageRequest({{"url", "http://a/"}, {"k", std::string(11, 'x')}}, limits);
  EXPECT_FALSE(longText.Value);
  EXPECT_NE(longText.Error.find("too long"), std::string::npos);
  EXPECT_TRUE(ReadPageRequest({{"url", "http://a/"}, {"k", std::string(10, 'x')}}, limits).Value);
}

TEST(CheckPageUrl, OnlyHttpAndHttps) {
  EXPECT_EQ(CheckPageUrl("http://a.example/"), "");
  EXPECT_EQ(CheckPageUrl("HTTPS://a.example/"), "");
  for (const char* refused : {"file:///etc/passwd", "chrome://settings", "view-source:http://a/",
                              "data:text/html,<b>x</b>", "javascript:alert(1)", "about:blank",
                              "ftp://a/", "www.example.com"}) {
    std::string error = CheckPageUrl(refused);
    EXPECT_FALSE(error.empty()) << refused;
    EXPECT_NE(error.find("http"), std::string::npos) << refused;
  }
  EXPECT_NE(CheckPageUrl("file:///x").find("not file:"), std::string::npos);
}

TEST(ReadClickQuery, FourNumbersInsideTheLimits) {
  // The numbers are two points, x and y of the press and then of the release. Equal points are a
  // click; moving from x 10 to x 16 makes it a drag.
  auto click = ReadClickQuery("10,20,10,20", TRequestLimits());
  ASSERT_TRUE(click.Value);
  EXPECT_TRUE(click.Value->IsClick());
  auto drag = ReadClickQuery("10,20,16,20", TRequestLimits());
  ASSERT_TRUE(drag.Value);
  EXPECT_FALSE(drag.Value->IsClick());
  EXPECT_EQ(drag.Value->X2, 16);
  // An empty place, as in "1,,3,4", is an error and not a zero. Too few or too many numbers,
  // negative ones and those over the default limits, such as 9000, are refused as well.
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,2,3,4", "-1,2,3,4", "1,2,3,99999999",
                          "9000,1,1,1", "1,,3,4"}) {
    EXPECT_FALSE(ReadClickQuery(bad, TRequestLimits()).Value) << bad;
  }
  auto point = ReadPointQuery("5,7", TRequestLimits());
  ASSERT_TRUE(point.Value);
  EXPECT_EQ(point.Value->X, 5);
  EXPECT_EQ(point.Value->Y, 7);
  for (const char* bad : {"", "5", "5,7,8", "x,7", "5,-7"}) {
    EXPECT_FALSE(ReadPointQuery(bad, TRequestLimits()).Value) << bad;
  }
}

} // namespace
} // namespace orvani::render
