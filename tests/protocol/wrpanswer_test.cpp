// Reading the rendering server's HTML answer, and the server version rules.
#include <gtest/gtest.h>

#include "protocol/serverversion.h"
#include "protocol/wrphtml.h"

namespace orvani {
namespace {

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
  for (const char* html : {"", "<HTML>", "\xFF\xFE<<<>>>", "<html><img><a href=/map/"}) {
    TWrpAnswer a = ReadWrpAnswer(html);
    EXPECT_EQ(a.PicturePath, "") << html;
    EXPECT_EQ(a.Url, "") << html;
  }
}

TEST(WrpAnswer, DeeplyNestedAnswerIsReadUpToTheTagBound) {
  std::string html = "<html><head><title>WRP Deep</title></head><body><img src=\"/img/1.gif\">";
  for (int i = 0; i < 200000; ++i) {
    html += "<div>";
  }
  html += "<a href=\"/map/late.map\">late</a>";
  TWrpAnswer a = ReadWrpAnswer(html);
  EXPECT_EQ(a.Title, "Deep");
  EXPECT_EQ(a.PicturePath, "/img/1.gif");
  EXPECT_EQ(a.MapPath, "");

  std::string flat = "<html>";
  for (size_t i = 0; i + 3 < kMaxAnswerTags; ++i) {
    flat += "<b>";
  }
  EXPECT_EQ(ReadWrpAnswer(flat + "<img src=\"/img/in.gif\">").PicturePath, "/img/in.gif");
  EXPECT_EQ(ReadWrpAnswer(flat + "<b><b><img src=\"/img/out.gif\">").PicturePath, "");
}

TEST(WrpAnswer, TitleLosesOnlyTheFirstWrp) {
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
  EXPECT_EQ(ReadWrpAnswer("<html><title>WRP A</title><title>WRP B</title></html>").Title, "A");
}

TEST(WrpAnswer, FirstImageGivesThePicture) {
  TWrpAnswer a = ReadWrpAnswer(
      "<html><body><p><img src=\"/img/1.png\"></p><img src=\"/img/2.png\"></body></html>");
  EXPECT_EQ(a.PicturePath, "/img/1.png");
  EXPECT_EQ(ReadWrpAnswer("<html><img src=\"\"><img src=\"/img/2.png\"></html>").PicturePath, "");
  EXPECT_EQ(ReadWrpAnswer("<html><img></html>").PicturePath, "");
}

TEST(WrpAnswer, ClickMapRules) {
  EXPECT_EQ(ReadWrpAnswer("<html><a href=\"/map/1.map\">x</a><a href=\"/map/2.map\">y</a>").MapPath,
            "/map/2.map");
  EXPECT_EQ(
      ReadWrpAnswer("<html><a href=\"/map/1.map\">x</a><a href=\"x/map/2.map\">y</a>").MapPath,
      "/map/1.map");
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
    TServerVersion v;
    EXPECT_EQ(ParseServerVersion(v, c.text), c.known) << c.text;
    EXPECT_EQ(v.ServerMajor, c.major) << c.text;
    EXPECT_EQ(v.ServerMinor, c.minor) << c.text;
    EXPECT_EQ(v.PosLookupAvailable, c.lookups) << c.text;
    EXPECT_EQ(v.ClipboardMenusEnabled, c.clipboard) << c.text;
  }
}

TEST(ServerVersion, UnknownUntilATextWithABlankComes) {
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
  v.ServerMajor = 1;
  v.ServerMinor = 0;
  EXPECT_TRUE(IsVersBiggerAs(v, 0, 9));
  EXPECT_FALSE(IsVersBiggerAs(TServerVersion{}, 0, 0));
}

} // namespace
} // namespace orvani
