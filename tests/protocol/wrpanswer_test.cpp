// Reading the rendering server's HTML answer, and the server version rules.
#include <gtest/gtest.h>

#include "protocol/serverversion.h"
#include "protocol/wrphtml.h"

namespace orvani {
namespace {

// HTML texts go through ReadWrpAnswer and version texts through ParseServerVersion, and the
// resulting fields are compared. This first test fills the main fields from one answer; the
// following ones cover broken, deep and overlong input, then character references, and then which
// element wins when several could supply a field. The ServerVersion tests check how a version text
// becomes two numbers and the switches for position lookups and clipboard menus.
TEST(WrpAnswer, TypicalAnswer) {
  const char* html = "<HTML><HEAD><TITLE>WRP Example Domain</TITLE></HEAD><BODY>"
                     "<FORM ACTION=\"/\" METHOD=\"POST\">"
                     "<INPUT TYPE=\"TEXT\" NAME=\"url\" VALUE=\"https://example.com/?a=1&amp;b=2\">"
                     "<INPUT TYPE=\"SUBMIT\" VALUE=\"Go\"></FORM>"
                     "<A HREF=\"/map/42.map\"><IMG SRC=\"/img/42.gif\" ISMAP></A><BR>"
                     "<A HREF=\"https://github.com/tenox7/wrp/\">Web Rendering Proxy 4.6.3</A> "
                     "<A HREF=\"/about\">Orvani-Server 0.3</A>"
                     "<A HREF=\"/dl/file.zip\" NAME=\"application/zip\">Download</A>"
                     "</BODY></HTML>";
  TWrpAnswer a = ReadWrpAnswer(html);
  EXPECT_EQ(a.Title, "Example Domain");
  EXPECT_EQ(a.PicturePath, "/img/42.gif");
  EXPECT_EQ(a.MapPath, "/map/42.map");
  EXPECT_EQ(a.WRPVersionText, "Web Rendering Proxy 4.6.3");
  EXPECT_EQ(a.ServerVersionText, "Orvani-Server 0.3");
  EXPECT_EQ(a.DownloadLink, "/dl/file.zip");
  EXPECT_EQ(a.DownloadMime, "application/zip");
  EXPECT_EQ(a.Url, "https://example.com/?a=1&b=2");
}

TEST(WrpAnswer, EmptyAndBrokenAnswers) {
  // Input that is empty, garbled or cut off inside a tag leaves the fields empty. The last text
  // has an img without a source and an "a" tag that never ends.
  for (const char* html : {"", "<HTML>", "\xFF\xFE<<<>>>", "<html><img><a href=/map/"}) {
    TWrpAnswer a = ReadWrpAnswer(html);
    EXPECT_EQ(a.PicturePath, "") << html;
    EXPECT_EQ(a.Url, "") << html;
  }
}

TEST(WrpAnswer, DeeplyNestedAnswerIsReadWhole) {
  std::string html = "<html><head><title>WRP Deep</title></head><body><img src=\"/img/1.gif\">";
  // None of these elements is closed, so the link below sits 200000 levels deep. A reader that
  // recursed once per level could run out of stack before reaching it.
  for (int i = 0; i < 200000; ++i) {
    html += "<div>";
  }
  html += "<a href=\"/map/late.map\">late</a>";
  TWrpAnswer a = ReadWrpAnswer(html);
  EXPECT_EQ(a.Title, "Deep");
  EXPECT_EQ(a.PicturePath, "/img/1.gif");
  EXPECT_EQ(a.MapPath, "/map/late.map");
}

// Thousands of nested formatting elements made the former tree builder take seconds and
// gigabytes; one pass reads them at the speed of any other bytes.
TEST(WrpAnswer, FormattingBombIsReadInOnePass) {
  std::string html = "<html><title>WRP Bomb</title><body>";
  for (int i = 0; i < 100000; ++i) {
    // Every "b" has a class of its own, c0 to c99999. The HTML standard's tree building keeps at
    // most three equal formatting elements open, a limit that never applies when all of them
    // differ.
    html += "<b class=c" + std::to_string(i) + "><p>x";
  }
  html += "<img src=\"/img/after.png\"><a href=\"/map/after.map\">m</a>";
  TWrpAnswer a = ReadWrpAnswer(html);
  EXPECT_EQ(a.Error, "");
  EXPECT_EQ(a.Title, "Bomb");
  EXPECT_EQ(a.PicturePath, "/img/after.png");
  EXPECT_EQ(a.MapPath, "/map/after.map");
}

TEST(WrpAnswer, OverlongFieldsFailWithTheirName) {
  // The two strings lie on either side of the limit: a title of exactly kMaxAnswerFieldBytes is
  // accepted, and one byte more is an error.
  const std::string big(kMaxAnswerFieldBytes + 1, 'x');
  const std::string fits(kMaxAnswerFieldBytes, 'x');
  struct Case {
    std::string html;
    const char* field; // empty: no error
  };
  const Case cases[] = {
      {"<title>" + big + "</title><img src=/i.png>", "page title"},
      {"<title>" + fits + "</title><img src=/i.png>", ""},
      {"<img src=\"/" + big + "\">", "picture path"},
      {"<img src=/i.png><a href=\"/map/" + big + "\">m</a>", "link address"},
      {"<img src=/i.png><area href=\"/map/" + big + "\">", "link address"},
      {"<img src=/i.png><a href=/x>" + big + "</a>", "link text"},
      {"<img src=/i.png><a href=/x name=\"" + big + "\">Download</a>", "download type"},
      {"<img src=/i.png><form><input name=url value=\"" + big + "\"></form>", "page URL"},
      // Values the client does not read may be of any length.
      {"<img src=/i.png style=\"" + big + "\"><a>" + big + "</a><p>" + big, ""},
  };
  for (const Case& c : cases) {
    TWrpAnswer a = ReadWrpAnswer("<html>" + c.html + "</html>");
    // In rows without an error the picture path must still come out, which shows that a long value
    // did not stop the reading.
    if (*c.field == '\0') {
      EXPECT_EQ(a.Error, "") << c.html.substr(0, 40);
      EXPECT_EQ(a.PicturePath, "/i.png") << c.html.substr(0, 40);
    } else {
      EXPECT_EQ(a.Error, std::string("The server's answer holds a ") + c.field +
                             " longer than 64 KiB: the page was not read");
      // In several rows the img stands before the overlong field, so its path had already been
      // passed when the error arose and must not remain in the result.
      EXPECT_EQ(a.PicturePath, "") << "no field of a failed answer is used";
    }
  }
}

TEST(WrpAnswer, CharacterReferencesAndTokenizerRules) {
  struct Case {
    const char* html;
    const char* title;
    const char* picture;
  };
  // The first row needs several rules at once: "&copy" works without a semicolon, "&notit;" is
  // read as the not sign followed by "it;", "&#0;" becomes U+FFFD and "&#x80;" the euro sign.
  // Further down, "< img" is text because of the blank, "image" counts as img, and a tag cut off
  // by the end of input gives nothing.
  const Case cases[] = {
      {"<title>&lt;a&gt; &eacute;&#233;&#xE9; &copy &notit; &#0; &#x80;</title><img src=/a>",
       "<a> \xC3\xA9\xC3\xA9\xC3\xA9 \xC2\xA9 \xC2\xACit; \xEF\xBF\xBD \xE2\x82\xAC", "/a"},
      // In an attribute a legacy name before "=" or a letter stays as written.
      {"<img src=\"/p?a=1&copy=2&amp;b&copyx\">", "", "/p?a=1&copy=2&b&copyx"},
      {"<img src='/single' src=/second>", "", "/single"},
      {"<!-- <img src=/commented> --><img src=/real>", "", "/real"},
      {"<script>document.write('<img src=/scripted>')</script><img src=/real>", "", "/real"},
      {"<TITLE>WRP <b>not a tag</b></TITLE><IMG SRC=/upper>", "<b>not a tag</b>", "/upper"},
      {"<title>a < b</title>< img src=/no><image src=/image>", "a < b", "/image"},
      {"<img src=\"/cut", "", ""},
  };
  for (const Case& c : cases) {
    TWrpAnswer a = ReadWrpAnswer(c.html);
    EXPECT_EQ(a.Title, c.title) << c.html;
    EXPECT_EQ(a.PicturePath, c.picture) << c.html;
  }
}

TEST(WrpAnswer, AreaInsideAnOpenLinkComesAfterIt) {
  // The last map link wins, and a link's place is that of its opening tag. Were the outer link
  // placed where it closes, it would come after the area and "/map/outer.map" would be the result.
  TWrpAnswer a =
      ReadWrpAnswer("<html><a href=\"/map/outer.map\">x<area href=\"/map/inner.map\"></a></html>");
  EXPECT_EQ(a.MapPath, "/map/inner.map");
  // A new "a" closes the one before it.
  a = ReadWrpAnswer("<html><a href=/one>Down<a href=/two>load</a></html>");
  EXPECT_EQ(a.DownloadLink, "");
}

TEST(WrpAnswer, TitleLosesOnlyTheFirstWrp) {
  // What goes is "WRP" together with the blank after it, at its first place anywhere in the title
  // and in capitals only. "Page of WRP tools" therefore becomes "Page of tools", while "WRPno
  // blank" stays whole.
  const std::pair<const char*, const char*> cases[] = {
      {"WRP WRP twice", "WRP twice"},
      {"no prefix", "no prefix"},
      {"Page of WRP tools", "Page of tools"},
      {"WRPno blank", "WRPno blank"},
      {"wrp lower", "wrp lower"},
      {"Caf\xC3\xA9 &amp; more", "Caf\xC3\xA9 & more"},
  };
  for (auto [title, expected] : cases) {
    std::string html = std::string("<html><head><title>") + title + "</title></head></html>";
    EXPECT_EQ(ReadWrpAnswer(html).Title, expected) << title;
  }
  // The first title counts; a second one does not replace it.
  EXPECT_EQ(ReadWrpAnswer("<html><title>WRP A</title><title>WRP B</title></html>").Title, "A");
}

TEST(WrpAnswer, FirstImageGivesThePicture) {
  TWrpAnswer a = ReadWrpAnswer(
      "<html><body><p><img src=\"/img/1.png\"></p><img src=\"/img/2.png\"></body></html>");
  EXPECT_EQ(a.PicturePath, "/img/1.png");
  // The first img decides even when its source is empty, so the path stays empty instead of coming
  // from the second.
  EXPECT_EQ(ReadWrpAnswer("<html><img src=\"\"><img src=\"/img/2.png\"></html>").PicturePath, "");
  EXPECT_EQ(ReadWrpAnswer("<html><img></html>").PicturePath, "");
}

TEST(WrpAnswer, ClickMapRules) {
  EXPECT_EQ(ReadWrpAnswer("<html><a href=\"/map/1.map\">x</a><a href=\"/map/2.map\">y</a>").MapPath,
            "/map/2.map");
  // The address must begin with "/map/". "x/map/2.map" merely contains it, so the earlier link
  // stays in force.
  EXPECT_EQ(
      ReadWrpAnswer("<html><a href=\"/map/1.map\">x</a><a href=\"x/map/2.map\">y</a>").MapPath,
      "/map/1.map");
  // A leading blank is not trimmed away, so this address does not begin with "/map/" either.
  EXPECT_EQ(ReadWrpAnswer("<html><a href=\" /map/1.map\">x</a>").MapPath, "");
  // Area elements are links too.
  EXPECT_EQ(ReadWrpAnswer("<html><map><area href=\"/map/3.map\"></map></html>").MapPath,
            "/map/3.map");
}

TEST(WrpAnswer, DownloadOfferRules) {
  struct Case {
    const char* html;
    const char* link;
    const char* mime;
  };
  // An offer needs a non-empty address and a text that is exactly "Download", including case and
  // blanks; text from nested elements is joined first. The last offer wins as a whole: in the row
  // with "/a" and "/b", the second has no name, so the type is empty and "m1" is not carried over.
  const Case cases[] = {
      {"<a href=\"/f.pdf\" name=\"application/pdf\">Download</a>", "/f.pdf", "application/pdf"},
      {"<a href=\"/f.pdf\">download</a>", "", ""},
      {"<a name=\"text/plain\">Download</a>", "", ""},
      {"<a href=\"\" name=\"x\">Download</a>", "", ""},
      {"<a href=\"/f.pdf\"> Download</a>", "", ""},
      {"<a href=\"/a\" name=\"m1\">Download</a><a href=\"/b\">Download</a>", "/b", ""},
      {"<a href=\"/a\"><b>Down</b>load</a>", "/a", ""},
  };
  for (const Case& c : cases) {
    TWrpAnswer a = ReadWrpAnswer(std::string("<html><body>") + c.html + "</body></html>");
    EXPECT_EQ(a.DownloadLink, c.link) << c.html;
    EXPECT_EQ(a.DownloadMime, c.mime) << c.html;
  }
}

TEST(WrpAnswer, VersionTexts) {
  // The second link names both products and so fills both fields, replacing the 4.1 of the first.
  // The third text is passed over because its "a" has no address.
  TWrpAnswer a = ReadWrpAnswer("<html><a href=\"#\">Web Rendering Proxy 4.1</a>"
                               "<a href=\"#\">Web Rendering Proxy 4.5 / Orvani-Server 0.4</a>"
                               "<a>Orvani-Server 9.9 without href</a></html>");
  EXPECT_EQ(a.WRPVersionText, "Web Rendering Proxy 4.5 / Orvani-Server 0.4");
  EXPECT_EQ(a.ServerVersionText, "Web Rendering Proxy 4.5 / Orvani-Server 0.4");
  // An area has no text of its own; an "a" without "href" is no link.
  EXPECT_EQ(ReadWrpAnswer("<html><a>Web Rendering Proxy 1</a></html>").WRPVersionText, "");
}

TEST(WrpAnswer, PageUrlFromTheForms) {
  struct Case {
    const char* what;
    const char* forms;
    const char* url;
  };
  // Forms are searched in order, and in each one the first direct child with a name gives the
  // value, whatever that name is. An empty or missing value sends the search on to the next form.
  // References are decoded once: "a=1&amp;amp;b=2" becomes "a=1&amp;b=2" and is not decoded again.
  const Case cases[] = {
      {"first named child of the first form", "<form><input name=url value=\"https://a/\"></form>",
       "https://a/"},
      {"empty value: the next form is searched",
       "<form><input name=url value=\"\"></form><form><input name=u value=\"https://b/\"></form>",
       "https://b/"},
      {"the first named child gives its value, even when a later one holds the URL",
       "<form><input type=hidden name=x value=\"first\"><input name=url value=\"https://c/\">"
       "</form>",
       "first"},
      {"unnamed children are passed over",
       "<form><input value=\"no\"><input name=url value=\"https://d/\"></form>", "https://d/"},
      {"a named child without a value stops the form",
       "<form><input name=url><input name=u2 value=\"no\"></form>"
       "<form><input name=url value=\"https://e/\"></form>",
       "https://e/"},
      {"one pass: &amp; then amp; keeps one &amp;",
       "<form><input name=url value=\"https://f/?a=1&amp;amp;b=2\"></form>",
       "https://f/?a=1&amp;b=2"},
      {"one pass only: a URL that holds &amp;amp; comes back as it is",
       "<form><input name=url value=\"https://f/?a=1&amp;amp;amp;b=2\"></form>",
       "https://f/?a=1&amp;amp;b=2"},
      {"other character references are read too",
       "<form><input name=url value=\"https://f/?q=a&#43;b&amp;c=&quot;\"></form>",
       "https://f/?q=a+b&c=\""},
      {"grandchildren do not count",
       "<form><div><input name=url value=\"https://g/\"></div></form>", ""},
  };
  for (const Case& c : cases) {
    TWrpAnswer a = ReadWrpAnswer(std::string("<html><body>") + c.forms + "</body></html>");
    EXPECT_EQ(a.Url, c.url) << c.what;
  }
}

TEST(ServerVersion, Cases) {
  struct Case {
    const char* text;
    bool known;
    int32_t major, minor;
    bool lookups, clipboard;
  };
  // A text without a blank before a number leaves the version unknown at -1, with lookups off but
  // clipboard menus on. Lookups start at 0.3 and clipboard menus at 0.2. A single number is taken
  // as the minor one, so "5" means 0.5, while "x.y" and the three-part "0.4.1" count as known but
  // give 0.0 and both switches off.
  const Case cases[] = {
      {"Orvani-Server 0.3", true, 0, 3, true, true},
      {"Orvani-Server 0.2", true, 0, 2, false, true},
      {"Orvani-Server 0.1", true, 0, 1, false, false},
      {"Orvani-Server 1.0", true, 1, 0, true, true},
      {"Orvani-Server 0.4.1", true, 0, 0, false, false},
      {"  Orvani-Server 0.3\r\n", true, 0, 3, true, true},
      {"Orvani-Server 5", true, 0, 5, true, true},
      {"Orvani-Server x.y", true, 0, 0, false, false},
      {"Orvani-Server", false, -1, -1, false, true},
      {"", false, -1, -1, false, true},
  };
  for (const Case& c : cases) {
    // Each row starts with a fresh object, because the parser writes into the one it is given.
    TServerVersion v;
    EXPECT_EQ(ParseServerVersion(v, c.text), c.known) << c.text;
    EXPECT_EQ(v.ServerMajor, c.major) << c.text;
    EXPECT_EQ(v.ServerMinor, c.minor) << c.text;
    EXPECT_EQ(v.PosLookupAvailable, c.lookups) << c.text;
    EXPECT_EQ(v.ClipboardMenusEnabled, c.clipboard) << c.text;
  }
}

TEST(ServerVersion, UnknownUntilATextWithABlankComes) {
  // Both texts go into the same object: the unknown result must not keep a later, readable text
  // from setting the version.
  TServerVersion v;
  EXPECT_FALSE(ParseServerVersion(v, "Orvani-Server"));
  EXPECT_LT(v.ServerMajor, 0);
  EXPECT_TRUE(ParseServerVersion(v, "Orvani-Server 0.3"));
  EXPECT_TRUE(v.PosLookupAvailable);
}

TEST(ServerVersion, IsVersBiggerAsMeansAtLeast) {
  TServerVersion v;
  v.ServerMajor = 0;
  v.ServerMinor = 3;
  EXPECT_TRUE(IsVersBiggerAs(v, 0, 3));
  EXPECT_TRUE(IsVersBiggerAs(v, 0, 2));
  EXPECT_FALSE(IsVersBiggerAs(v, 0, 4));
  EXPECT_FALSE(IsVersBiggerAs(v, 1, 0));
  // The major number is compared first: 1.0 is at least 0.9 although its minor number is smaller.
  v.ServerMajor = 1;
  v.ServerMinor = 0;
  EXPECT_TRUE(IsVersBiggerAs(v, 0, 9));
  // A default object has a negative major number, so an unknown version does not even reach 0.0.
  EXPECT_FALSE(IsVersBiggerAs(TServerVersion{}, 0, 0));
}

} // namespace
} // namespace orvani
