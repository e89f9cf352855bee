// Tests of the search URL encoders, templates, the search bar and the URL field's resolution.
#include "search/searchurl.h"

#include <gtest/gtest.h>

#include "platform/net/services.h"
#include "platform/os/codepage.h"
#include "settings/prefsunit.h"
#include "support/scratchdir.h"

#include <cstdio>
#include <string_view>

namespace orvani {
namespace {

std::string PercentOf(unsigned char byte) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%%%02X", byte);
  return buf;
}

// Every byte value: kept exactly when it is in `kept`, else "%XX" with upper-case digits.
void ExpectEncoderKeepsExactly(std::string (*encode)(const std::string&), std::string_view kept) {
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    std::string in(1, static_cast<char>(byte));
    bool keep = b != 0 && kept.find(static_cast<char>(byte)) != std::string_view::npos;
    EXPECT_EQ(encode(in), keep ? in : PercentOf(byte)) << "byte " << b;
  }
}

constexpr std::string_view LettersAndDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST(SearchEncodeTest, SearchBarKeepsOnlyLettersAndDigits) {
  ExpectEncoderKeepsExactly(SearchBarEncode, LettersAndDigits);
}

TEST(SearchEncodeTest, UrlFieldAlsoKeepsTenPunctuationMarks) {
  std::string kept(LettersAndDigits);
  kept += "!$'()*,-.";
  ExpectEncoderKeepsExactly(UrlFieldEncode, kept);
}

struct TEncodeCase {
  std::string Text, Bar, Field;
};

TEST(SearchEncodeTest, ExamplesOfBothEncoders) {
  const TEncodeCase cases[] = {
      {"", "", ""},
      {"a+b", "a%2Bb", "a%2Bb"},
      {"x_y.z", "x%5Fy%2Ez", "x%5Fy.z"},
      {"Amiga 500", "Amiga%20500", "Amiga%20500"},
      {"\xE4", "%E4", "%E4"}, // the 8-bit "ä" of ISO-8859-1, not converted to UTF-8
      {"\xC3\xA4", "%C3%A4", "%C3%A4"},
      {"it's (1,2)*3-4!$", "it%27s%20%281%2C2%29%2A3%2D4%21%24", "it's%20(1,2)*3-4!$"},
      {"100% a&b=c?d#e", "100%25%20a%26b%3Dc%3Fd%23e", "100%25%20a%26b%3Dc%3Fd%23e"},
      {std::string("a\0b", 3), "a%00b", "a%00b"},
  };
  for (const TEncodeCase& c : cases) {
    EXPECT_EQ(SearchBarEncode(c.Text), c.Bar) << c.Text;
    EXPECT_EQ(UrlFieldEncode(c.Text), c.Field) << c.Text;
  }
}

TEST(SearchTemplateTest, ReplacesEveryMarkerOrAppends) {
  EXPECT_EQ(FillSearchTemplate("https://s.example/?q=%s", "t"), "https://s.example/?q=t");
  EXPECT_EQ(FillSearchTemplate("https://s.example/%s/?q=%s", "t%20u"),
            "https://s.example/t%20u/?q=t%20u");
  EXPECT_EQ(FillSearchTemplate("https://s.example/?q=", "t"), "https://s.example/?q=t");
  // Only "%s" exactly: "%S" is no marker, so the terms are appended.
  EXPECT_EQ(FillSearchTemplate("https://s.example/?q=%S", "t"), "https://s.example/?q=%St");
  // Inserted terms are not searched for markers again.
  EXPECT_EQ(FillSearchTemplate("%s|%s", "%s"), "%s|%s");
  EXPECT_EQ(FillSearchTemplate("", "t"), "t");
}

TEST(SearchBarTest, SearchGoesToOnSearchStartWhenSet) {
  OnSearchStart = nullptr;
  StartBarSearch("https://s.example/?q=%s", "a+b"); // no receiver: nothing happens

  std::vector<std::string> started;
  OnSearchStart = [&](const std::string& url) { started.push_back(url); };
  StartBarSearch("https://s.example/?q=%s", "a+b");
  StartBarSearch("https://s.example/?q=%s", "");
  StartBarSearch("https://s.example/w/", "x_y.z");
  OnSearchStart = nullptr;
  EXPECT_EQ(started,
            (std::vector<std::string>{"https://s.example/?q=a%2Bb",
                                      "https://s.example/?q=", "https://s.example/w/x%5Fy%2Ez"}));
}

// The built-in engines with the compiled-in hosts.
std::vector<TSearchEngine> BuiltIn() {
  SetServices(TServices::Defaults());
  return ParseSearchEngines(SETemplates()).Engines;
}

std::string Template(std::size_t index) {
  return BuiltIn()[index].UrlTemplate;
}

struct TResolveCase {
  std::string Text;
  int32_t DefaultEngine;
  std::optional<std::string> Url;
};

TEST(UrlFieldSearchTest, BuiltInEngines) {
  auto filled = [](std::size_t engine, const std::string& terms) {
    return FillSearchTemplate(Template(engine), terms);
  };
  const TResolveCase cases[] = {
      {"w:Amiga 500", 0, filled(3, "Amiga%20500")},
      {"W:Amiga", 0, std::nullopt}, // shortcuts are case-sensitive
      {"hello world", 0, filled(0, "hello%20world")},
      {"hello world", 2, filled(2, "hello%20world")},
      {"a+b", 0, filled(0, "a%2Bb")},
      {"x_y.z", 0, filled(0, "x%5Fy.z")},
      {"\xE4", 0, filled(0, "%E4")},
      {"a: Amiga", 0, filled(1, "%20Amiga")}, // blanks after the colon belong to the terms
      {"g:a:b", 0, filled(0, "a%3Ab")},       // only the first colon separates
      {"d:", 0, filled(2, "")},
      {"", 0, filled(0, "")},
      {"amiga.org", 0, filled(0, "amiga.org")}, // a bare host name is searched
      {" w:x", 0, std::nullopt},                // the prefix is not trimmed
      {"foo:bar", 0, std::nullopt},
      {"https://", 0, std::nullopt},
      {"http://", 0, std::nullopt},
      {":x", 0, std::nullopt}, // no engine with an empty shortcut
      {"hello", 4, std::nullopt},
      {"hello", -1, std::nullopt},
  };
  std::vector<TSearchEngine> engines = BuiltIn();
  for (const TResolveCase& c : cases)
    EXPECT_EQ(ResolveUrlFieldSearch(c.Text, engines, c.DefaultEngine), c.Url) << c.Text;
  EXPECT_EQ(filled(3, "Amiga%20500"), "https://en.wikipedia.org/wiki/Amiga%20500");
}

TEST(UrlFieldSearchTest, TypedEightBitTextIsNotConvertedToUtf8) {
  const TCodePage previous = SystemCodePage();
  SetSystemCodePage(TCodePage::Latin1);
  const std::string typed = Utf8ToSystem("\xC3\xA4"); // "ä" as the field hands it over
  SetSystemCodePage(previous);
  ASSERT_EQ(typed, "\xE4");
  EXPECT_EQ(ResolveUrlFieldSearch("w:" + typed, BuiltIn(), 0),
            FillSearchTemplate(Template(3), "%E4"));
  EXPECT_EQ(SearchBarUrl(Template(3), typed), FillSearchTemplate(Template(3), "%E4"));
}

TEST(UrlFieldSearchTest, StoredListKeepsIndicesAcrossBadEntries) {
  std::vector<TSearchEngine> engines =
      ParseSearchEngines({
                             "Alpha\ta\thttps://alpha.example/?q=%s",
                             "Four\tf\thttps://four.example/\tx",
                             "Twice\tt\thttps://t.example/%s?q=%s",
                             "Plain\thttps\thttps://p.example/?q=",
                         })
          .Engines;
  ASSERT_EQ(engines.size(), 4u);
  const TResolveCase cases[] = {
      {"hello", 2, "https://t.example/hello?q=hello"}, // index 2 is still "Twice"
      {"t:a b", 0, "https://t.example/a%20b?q=a%20b"},
      {"f:x", 0, std::nullopt}, // the four-field entry has no shortcut
      {"https://", 0, "https://p.example/?q=%2F%2F"},
      {"hello", 1, "hello"}, // the empty entry's empty template gives the bare terms
      {":x", 0, "x"},        // an empty prefix matches the first engine with an empty shortcut
  };
  for (const TResolveCase& c : cases)
    EXPECT_EQ(ResolveUrlFieldSearch(c.Text, engines, c.DefaultEngine), c.Url) << c.Text;
}

TEST(UrlFieldSearchTest, EmptyListResolvesNothing) {
  EXPECT_EQ(ResolveUrlFieldSearch("hello", {}, 0), std::nullopt);
  EXPECT_EQ(ResolveUrlFieldSearch("w:hello", {}, 0), std::nullopt);
}

// The URL field's road from the settings file: engine list and default engine as stored.
TEST(UrlFieldSearchTest, FromTheSettingsFile) {
  SetServices(TServices::Defaults());
  struct TCase {
    const char* What;
    std::optional<std::string> Ini; // nothing: no settings file
    std::string Text;
    std::optional<std::string> Url;
  };
  const TCase cases[] = {
      {"no settings file: built-in list, engine 0", std::nullopt, "hello world",
       "https://www.google.com/search?q=hello%20world"},
      {"no list stored", "[General]\nSearchEngine=3\n", "a+b",
       "https://en.wikipedia.org/wiki/a%2Bb"},
      {"stored list with a four-field entry",
       "[General]\nSearchEngine=2\n[SearchEngines]\nCount=3\n"
       "SE0=Alpha\ta\thttps://alpha.example/?q=%s\nSE1=Four\tf\tx\ty\n"
       "SE2=Gamma\tg\thttps://gamma.example/%s\n",
       "x_y.z", "https://gamma.example/x%5Fy.z"},
      {"stored list, shortcut",
       "[SearchEngines]\nCount=1\nSE0=Alpha\ta\thttps://alpha.example/?q=\n", "a:b c",
       "https://alpha.example/?q=b%20c"},
      {"empty list stored", "[SearchEngines]\nCount=0\nSE0=Alpha\ta\thttps://alpha.example/?q=\n",
       "hello", std::nullopt},
      {"default engine past the list", "[General]\nSearchEngine=4\n", "hello", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    test::TScratchDir dir;
    if (c.Ini)
      dir.WriteFile("Orvani.ini", *c.Ini);
    TGeneralPrefs prefs(dir / "Orvani.ini");
    InitSearchEngines(prefs);
    EXPECT_EQ(ResolveUrlFieldSearch(c.Text, SearchEngines, prefs.GetDefaultSearch()), c.Url);
  }
  SearchEngines.clear();
}

} // namespace
} // namespace orvani
