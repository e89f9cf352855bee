// Page form requests: the body encoding, the form fields GetFormSettings builds from settings and
// window sizes, the request URLs, and the page and clipboard answer rules.
#include <gtest/gtest.h>

#include "protocol/formbody.h"
#include "protocol/formsettings.h"
#include "protocol/pageanswer.h"
#include "protocol/pagedata.h"
#include "protocol/requesturls.h"
#include "settings/prefsunit.h"
#include "support/scratchdir.h"
#include "support/testpictures.h"

namespace orvani {
namespace {

// The expected text is worked out for each of the 256 byte values: those below 33, those above 126
// and the listed marks turn into a percent sign and two upper-case hex digits, the rest come back
// unchanged. Byte 32 gives %20 by the range, while "~" (126) is escaped because the list names it.
TEST(FormBody, EscapesExactlyTheControlHighAndListedBytes) {
  std::string expected;
  for (int c = 0; c < 256; ++c) {
    std::string listed = "\"#%&+/:;<=>?@[\\]^_`{|}~";
    bool escaped = c < 33 || c > 126 || listed.find(static_cast<char>(c)) != std::string::npos;
    std::string one(1, static_cast<char>(c));
    std::string got = EncodeFormText(one);
    if (escaped) {
      char hex[4];
      // c is an int from 0 to 255, so two digits are enough and the four chars hold the percent
      // sign, the digits and the closing zero. A signed char would print the high bytes as
      // negative numbers with more digits.
      snprintf(hex, sizeof hex, "%%%02X", c);
      EXPECT_EQ(got, hex) << "byte " << c;
    } else {
      EXPECT_EQ(got, one) << "byte " << c;
    }
  }
  // Pins the length of the list: the quote and the backslash are written with an escape in the
  // literal but count as one character each.
  EXPECT_EQ(std::string("\"#%&+/:;<=>?@[\\]^_`{|}~").size(), 23u);
}

TEST(FormBody, TextWithBlankAmpersandAndUnderscore) {
  EXPECT_EQ(EncodeFormText("a b&c_d"), "a%20b%26c%5Fd");
  // High bytes must give two digits even where char is signed; the minus sign between them is
  // printable and not listed, so it stays.
  EXPECT_EQ(EncodeFormText("\xE4-\x7F"), "%E4-%7F");
  EXPECT_EQ(EncodeFormText("(ok)!*'.,$"), "(ok)!*'.,$");
}

TEST(FormBody, ParsingUndoesTheEncoding) {
  // What the client writes, read back field by field, in order.
  TFormFields sent = {{"url", "http://a.example/x?q=1&r=2"},
                      {"k", "a b&c_d+e%f\xc3\xa4"},
                      {"Fn", "^"},
                      {"empty", ""}};
  // The lists are compared whole, so order and the empty value must survive too. The "+" in the
  // second value has to travel as %2B, because the parser would read a bare one as a blank.
  EXPECT_EQ(ParseFormBody(BuildFormBody(sent)), sent);
  // A "+" is a blank as a browser's form sends it (a plus is %2B), broken escapes stay as they
  // are, a pair without "=" has an empty value.
  EXPECT_EQ(ParseFormBody("a=1+2%2B3&b=%4&c&d=%zz&the+name=+"),
            (TFormFields{{"a", "1 2+3"}, {"b", "%4"}, {"c", ""}, {"d", "%zz"}, {"the name", " "}}));
}

TEST(FormBody, JoinsPairsInListOrder) {
  // The pair with empty name and value is not dropped: it leaves a bare "=" after the last
  // separator. An empty list gives an empty body.
  TFormFields fields{{"url", "http://a.b/?x=1&y=2"}, {"k", "Hi you"}, {"", ""}};
  EXPECT_EQ(BuildFormBody(fields), "url=http%3A%2F%2Fa.b%2F%3Fx%3D1%26y%3D2&k=Hi%20you&=");
  EXPECT_EQ(BuildFormBody({}), "");
}

// A window of known sizes and a settings store of known values.
struct FakeWindow : TPageLoadView {
  int32_t viewWidth = 800;
  int32_t viewHeight = 600;
  bool downloadBar = false;
  int32_t downloadBarHeight = 30;
  // Shown by default, yet its 20 pixels enter the height only when the store also has auto-hide
  // switched on.
  bool statusBar = true;
  int32_t statusBarHeight = 20;
  std::string zoom = "0.8";
  double ratio = 1.0;
  // Sent as the url field when the caller passes an empty address.
  std::string currentUrl = "https://shown.example/page";
  int32_t PageViewWidth() const override { return viewWidth; }
  int32_t PageViewHeight() const override { return viewHeight; }
  bool DownloadBarShown() const override { return downloadBar; }
  int32_t DownloadBarHeight() const override { return downloadBarHeight; }
  bool StatusBarShown() const override { return statusBar; }
  int32_t StatusBarHeight() const override { return statusBarHeight; }
  std::string GetZoom() const override { return zoom; }
  double DevicePixelRatio() const override { return ratio; }
  std::string CurrentPageUrl() const override { return currentUrl; }
  TScreenRef Screen() const override { return nullptr; }
  void EnterLoadingState() override {}
  void AutoHideStatus(bool) override {}
  void SetStatusText(const std::string&) override {}
};

// A settings store over a file of its own: every key starts at its default.
struct ScratchPrefs {
  // Declared before the store because the store's path is built from it; members are destroyed in
  // reverse order, so the store goes before its directory.
  test::TScratchDir dir;
  TGeneralPrefs prefs{dir / "Orvani.ini"};
};

// Joins the fields into one string, so a single comparison covers names, values, number and order,
// and a failure prints the whole list.
std::string FieldsText(const TFormFields& fields) {
  std::string text;
  for (const auto& f : fields) {
    text += f.Name + "=" + f.Value + ";";
  }
  return text;
}

TEST(GetFormSettings, DefaultsFitTheWindow) {
  FakeWindow window;
  ScratchPrefs store;
  // A field already in the list must stay in front: GetFormSettings appends to what the caller
  // hands it and does not clear it.
  TFormFields list{{"keep", "me"}};
  GetFormSettings(list, "http://x.y/", window, store.prefs);
  // The height is the view's bare 600 although the 20-pixel status bar is shown, since auto-hide
  // is not on in a store left at its defaults.
  EXPECT_EQ(FieldsText(list),
            "keep=me;url=http://x.y/;w=800;h=600;mh=600;z=0.8;t=png;c=64;lang=en;");
}

TEST(GetFormSettings, TheZoomIsSentAtTheScreensScale) {
  struct Case {
    const char* zoom;
    double ratio;
    const char* sent;
  };
  // The product is written as short decimal text with at least one decimal: 1.3 times 1.75 gives
  // "2.275", 2.5 times 2 gives "5.0". Text that is not a number to its last character, such as
  // "1.2x", passes through untouched, and so does the zoom when the ratio is zero or negative.
  const Case cases[] = {
      {"0.8", 1.0, "0.8"}, {"1.0", 1.0, "1.0"},    {"0.8", 2.0, "1.6"},    {"1.0", 2.0, "2.0"},
      {"0.8", 1.5, "1.2"}, {"1.3", 1.75, "2.275"}, {"1.1", 1.25, "1.375"}, {"2.5", 2.0, "5.0"},
      {"0.6", 0.5, "0.3"}, {"1", 2.0, "2.0"},      {"abc", 2.0, "abc"},    {"1.2x", 2.0, "1.2x"},
      {"", 2.0, ""},       {"0.8", 0.0, "0.8"},    {"0.8", -2.0, "0.8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomForScreen(c.zoom, c.ratio), c.sent) << c.zoom << " at " << c.ratio;
  }
  // The form's field: on a screen of ratio 2 the stored "0.8" goes as "1.6".
  FakeWindow window;
  window.ratio = 2.0;
  ScratchPrefs store;
  TFormFields list;
  GetFormSettings(list, "u", window, store.prefs);
  EXPECT_EQ(FieldsText(list), "url=u;w=800;h=600;mh=600;z=1.6;t=png;c=64;lang=en;");
}

TEST(GetFormSettings, ModesAndBars) {
  struct Case {
    const char* what;
    // In both, 0 fits the window and 1 sends the stored value, here the defaults 600 and 500.
    // Height mode 2 sends h=0. Width 2, height 3 and -1 leave the field out, which is not the same
    // as sending zero.
    int32_t widthMode, heightMode;
    bool downloadBar, statusBar, hideStatus;
    const char* expected;
  };
  // The fitted height is the view's plus the bars that count: 600 + 30 = 630 with the download
  // bar, 600 + 30 + 20 = 650 with the status bar under auto-hide as well. The mh field stays at
  // the view's 600 throughout.
  const Case cases[] = {
      {"fixed sizes", 1, 1, true, true, true,
       "url=u;w=600;h=500;mh=600;z=0.8;t=png;c=64;lang=de,en;"},
      {"width 2, height 3: neither sent", 2, 3, false, true, true,
       "url=u;mh=600;z=0.8;t=png;c=64;lang=de,en;"},
      {"full height", 0, 2, true, true, true,
       "url=u;w=800;h=0;mh=600;z=0.8;t=png;c=64;lang=de,en;"},
      {"fit: download bar counts", 0, 0, true, false, true,
       "url=u;w=800;h=630;mh=600;z=0.8;t=png;c=64;lang=de,en;"},
      {"fit: shown status bar counts with auto-hide", 0, 0, true, true, true,
       "url=u;w=800;h=650;mh=600;z=0.8;t=png;c=64;lang=de,en;"},
      {"fit: status bar without auto-hide does not count", 0, 0, false, true, false,
       "url=u;w=800;h=600;mh=600;z=0.8;t=png;c=64;lang=de,en;"},
      {"negative mode sends nothing", -1, -1, false, false, false,
       "url=u;mh=600;z=0.8;t=png;c=64;lang=de,en;"},
  };
  for (const Case& c : cases) {
    // Window and store are made anew for each case, so no mode or bar carries over into the next
    // one.
    FakeWindow window;
    window.downloadBar = c.downloadBar;
    window.statusBar = c.statusBar;
    ScratchPrefs store;
    store.prefs.SetWidthMode(c.widthMode);
    store.prefs.SetHeightMode(c.heightMode);
    store.prefs.SetHideStatus(c.hideStatus);
    store.prefs.SetLanguages("de,en");
    TFormFields list;
    GetFormSettings(list, "u", window, store.prefs);
    EXPECT_EQ(FieldsText(list), c.expected) << c.what;
  }
}

TEST(GetFormSettings, FormatNames) {
  // Numbers outside 0 to 3, negative ones included, fall back to "gif" and not to the default
  // "png".
  const std::pair<int32_t, const char*> cases[] = {{0, "png"}, {1, "gif"}, {2, "jpg"}, {3, "iff"},
                                                   {4, "gif"}, {7, "gif"}, {-1, "gif"}};
  for (auto [format, name] : cases) {
    FakeWindow window;
    ScratchPrefs store;
    store.prefs.SetFormat(format);
    TFormFields list;
    GetFormSettings(list, "u", window, store.prefs);
    // The format stands at index 5 only while both w and h are sent (url, w, h, mh, z, t); a mode
    // that leaves one out would shift it. The assert stops the test before another field's value
    // is compared.
    ASSERT_EQ(list[5].Name, "t");
    EXPECT_EQ(list[5].Value, name) << format;
  }
}

TEST(GetFormSettings, EmptyUrlIsThePageShownAndNumbersAreSigned) {
  FakeWindow window;
  window.viewWidth = -5;
  window.zoom = "1.0";
  ScratchPrefs store;
  store.prefs.SetNumColors(256);
  store.prefs.SetWidthMode(1);
  // Width mode 1 takes this stored value and does not ask the window, so the field reads w=0: zero
  // is sent like another number, not treated as missing.
  store.prefs.SetWidthValue(0);
  TFormFields list;
  GetFormSettings(list, "", window, store.prefs);
  EXPECT_EQ(FieldsText(list),
            "url=https://shown.example/page;w=0;h=600;mh=600;z=1.0;t=png;c=256;lang=en;");
}

TEST(RequestUrls, EveryForm) {
  const std::string base = "http://wrp.test:8080";
  EXPECT_EQ(ClickRequestUrl(base, "/map/7.map", 10, 20, -3, 0),
            "http://wrp.test:8080/map/7.map?10,20,-3,0");
  EXPECT_EQ(PictureUrl(base, "/img/7.gif"), "http://wrp.test:8080/img/7.gif");
  EXPECT_EQ(PosLookupUrl(base, "/map/7.map", 5, 6), "http://wrp.test:8080/pos/7.map?5,6");
  // Each "/map/" in the path is replaced, not just the first, while the ".map" ending stays.
  EXPECT_EQ(PosLookupUrl(base, "/map/x/map/y.map", 1, 2),
            "http://wrp.test:8080/pos/x/pos/y.map?1,2");
  // An empty path is accepted here, and the point follows the server's address directly.
  EXPECT_EQ(PosLookupUrl(base, "", 3, 4), "http://wrp.test:8080?3,4");
  EXPECT_EQ(CopyTextUrl(base), "http://wrp.test:8080/clip/?copy");
  EXPECT_EQ(ServerClipboardUrl(base), "http://wrp.test:8080/clip/");
}

// Paths from an answer can only ever be paths on the rendering server.
TEST(RequestUrls, PathsThatLeaveTheServerAreRefused) {
  const std::string base = "http://wrp.test:8080";
  for (const char* path : {"@127.0.0.1:47312/img/x.png", ":9999/img/x.png", "x.png",
                           ".evil.example/x", "\\evil/x", "/img/\r\nHost: x", "/a b"}) {
    EXPECT_THROW(PictureUrl(base, path), TForeignPathError) << path;
    EXPECT_THROW(ClickRequestUrl(base, path, 1, 2, 3, 4), TForeignPathError) << path;
    EXPECT_THROW(PosLookupUrl(base, path, 1, 2), TForeignPathError) << path;
  }
  // Caught by hand because the message itself is checked: the escape byte in the path must appear
  // as the text \x1B, so that no raw control byte gets into an error shown to the user.
  try {
    PictureUrl(base, "@other.example/\x1b[2J");
    ADD_FAILURE();
  } catch (const TForeignPathError& e) {
    EXPECT_EQ(std::string(e.what()), "The server's picture path \"@other.example/\\x1B[2J\" does "
                                     "not lead to the rendering server: not requested");
  }
  // Odd but harmless: these stay on the server.
  EXPECT_EQ(PictureUrl(base, "//evil.example/x"), "http://wrp.test:8080//evil.example/x");
  EXPECT_EQ(PictureUrl(base, "/img/@x:1/y"), "http://wrp.test:8080/img/@x:1/y");
  EXPECT_EQ(PictureUrl("https://[::1]:9443", "/i.png"), "https://[::1]:9443/i.png");
}

TEST(PageAnswer, HtmlCheckOnTheFirstSixBytes) {
  EXPECT_TRUE(IsHtmlAnswer("<HTML><BODY>"));
  EXPECT_TRUE(IsHtmlAnswer("<html>"));
  EXPECT_TRUE(IsHtmlAnswer("<HtMl>\n"));
  // The six characters must open the answer: a leading blank, a doctype or a missing ">" makes the
  // check fail, though letter case does not matter.
  EXPECT_FALSE(IsHtmlAnswer(" <HTML>"));
  EXPECT_FALSE(IsHtmlAnswer("<!DOCTYPE html><html>"));
  EXPECT_FALSE(IsHtmlAnswer("<HTML"));
  EXPECT_FALSE(IsHtmlAnswer(""));
  // An empty answer is not HTML but still goes to the decoder, so it is not taken for the server's
  // error text.
  EXPECT_TRUE(GoesToDecoder(""));
  EXPECT_TRUE(GoesToDecoder("<html>"));
  EXPECT_FALSE(GoesToDecoder("Error"));
}

TEST(PageAnswer, ErrorTextIsTheFirstLineWithoutBr) {
  EXPECT_EQ(ServerErrorText("Hello<br>World\nsecond line"), "HelloWorld");
  EXPECT_EQ(ServerErrorText("a<BR>b<Br>c<bR>d\r\nrest"), "abcd");
  // The break tags are removed in one pass: taking the inner one out of "<B<BR>R>" forms a new
  // "<BR>", and that one stays.
  EXPECT_EQ(ServerErrorText("one pass <B<BR>R> only"), "one pass <BR> only");
  // An empty first line gives an empty text; the next line is not used in its place.
  EXPECT_EQ(ServerErrorText("\nlater"), "");
  EXPECT_EQ(ServerErrorText("no break"), "no break");
}

TEST(PageAnswer, ClipboardText) {
  EXPECT_EQ(ClipboardAnswerText("\"line one\\nline two\""), "line one\nline two");
  // The first and last characters are cut off whatever they are, quotes or not, so an answer of
  // two characters or fewer leaves nothing.
  EXPECT_EQ(ClipboardAnswerText("[x]"), "x");
  EXPECT_EQ(ClipboardAnswerText("ab"), "");
  EXPECT_EQ(ClipboardAnswerText("a"), "");
  EXPECT_EQ(ClipboardAnswerText(""), "");
  // Between the quotes stand two backslashes and an n. The second backslash and the n become a
  // line break and the first backslash remains, so a doubled backslash is not read as an escaped
  // one.
  EXPECT_EQ(ClipboardAnswerText("\"\\\\n\""), "\\\n");
}

TEST(PageData, AssignCopiesTheAnswerAndKeepsTheRequest) {
  TPageData from;
  from.FormSettings = {{"url", "u"}};
  from.Screen = &from;
  from.X1 = 1, from.Y1 = 2, from.X2 = 3, from.Y2 = 4;
  from.IsPosRequest = true;
  const std::string png = test::MakePicture(test::TPictureFormat::Png, 4, 3);
  from.PictureObject =
      TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(png.data()), png.size());
  // Fatal, because the next step takes the address of the picture's pixels and needs an object to
  // take it from.
  ASSERT_NE(from.PictureObject, nullptr);
  from.DrawHandle = TDrawHandle(from.PictureObject, &from.PictureObject->Pixels());
  from.MapPath = "/map/1.map";
  from.Url = "https://u/";
  from.ImageFile = "T:Img00000.tmp";
  from.Width = 640;
  from.Height = 480;
  from.Title = "T";

  TPageData to;
  int screenMark = 0;
  to.Screen = &screenMark;
  // Two old fields against one new one: the list must be replaced, since merging would leave one
  // of these behind.
  to.FormSettings = {{"old", "x"}, {"more", "y"}};
  to.X1 = 9;
  to.Assign(from);
  EXPECT_EQ(to.PictureObject, from.PictureObject);
  EXPECT_EQ(to.FormSettings, from.FormSettings);
  EXPECT_EQ(to.DrawHandle, from.DrawHandle);
  EXPECT_EQ(to.MapPath, "/map/1.map");
  EXPECT_EQ(to.Url, "https://u/");
  EXPECT_EQ(to.ImageFile, "T:Img00000.tmp");
  EXPECT_EQ(to.Width, 640);
  EXPECT_EQ(to.Height, 480);
  EXPECT_EQ(to.Title, "T");
  // These values describe the request and stay the target's own: X1 keeps its 9, and the other
  // coordinates keep the zero they were created with instead of taking the source's 2, 3 and 4.
  EXPECT_EQ(to.Screen, &screenMark);
  EXPECT_EQ(to.X1, 9);
  EXPECT_EQ(to.Y1, 0);
  EXPECT_EQ(to.X2, 0);
  EXPECT_EQ(to.Y2, 0);
  EXPECT_FALSE(to.IsPosRequest);
}

TEST(PageData, CreatedEmpty) {
  TPageData rec;
  EXPECT_TRUE(rec.FormSettings.empty());
  EXPECT_EQ(rec.PictureObject, nullptr);
  EXPECT_EQ(rec.DrawHandle, nullptr);
  EXPECT_FALSE(rec.IsPosRequest);
  EXPECT_EQ(rec.Width, 0);
  EXPECT_TRUE(rec.Url.empty());
}

} // namespace
} // namespace orvani
