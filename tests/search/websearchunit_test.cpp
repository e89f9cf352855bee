// Tests of the search engine list: built-in engines, stored entries and their search bars.
#include "search/websearchunit.h"

#include <gtest/gtest.h>

#include "platform/net/services.h"
#include "support/scratchdir.h"

#include <climits>
#include <map>

namespace orvani {
namespace {

// Stored "SE" values by index; missing indices read as the empty text, as the settings do.
struct TStoredEntries {
  std::map<int32_t, std::string> Values;
  // The indices asked for, in order, which lets a test prove that nothing was read. Mutable
  // because Reader is const but its function records here.
  mutable std::vector<int32_t> Asked;
  // The returned function holds a pointer to this object, so the object must outlive it. Entries
  // put into Values later are seen as well.
  std::function<std::string(int32_t)> Reader() const {
    return [this](int32_t i) {
      Asked.push_back(i);
      auto it = Values.find(i);
      return it == Values.end() ? std::string() : it->second;
    };
  }
};

// The built-in hosts come from the services configuration: every test starts from its defaults.
class SearchEngineListTest : public testing::Test {
protected:
  void SetUp() override { SetServices(TServices::Defaults()); }
  // The services are global to the program. Resetting them here keeps a test's own hosts from
  // reaching tests outside this fixture.
  void TearDown() override { SetServices(TServices::Defaults()); }
};

TEST_F(SearchEngineListTest, NegativeCountGivesBuiltInFourInOrder) {
  // Any negative count means "nothing stored", not just -1; the smallest value guards against
  // arithmetic on the count.
  for (int32_t count : {-1, -7, INT32_MIN}) {
    TStoredEntries stored;
    TSearchEngineList list = ReadSearchEngines(count, stored.Reader());
    EXPECT_TRUE(stored.Asked.empty()) << "built-in list must not read SE entries";
    ASSERT_EQ(list.Engines.size(), 4u);
    const char* names[] = {"Google", "Aminet", "DuckDuckGo", "Wikipedia"};
    const char* shortcuts[] = {"g", "a", "d", "w"};
    const char* tails[] = {"/search?q=%s", "/search?query=%s", "/?q=%s", "/wiki/%s"};
    const char* labels[] = {"Google Shortcut: \"g:\"", "Aminet Shortcut: \"a:\"",
                            "DuckDuckGo Shortcut: \"d:\"", "Wikipedia Shortcut: \"w:\""};
    ASSERT_EQ(list.Bars.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      const TSearchEngine& e = list.Engines[i];
      EXPECT_EQ(e.Name, names[i]);
      EXPECT_EQ(e.Shortcut, shortcuts[i]);
      EXPECT_EQ(e.UrlTemplate.rfind("https://", 0), 0u) << e.UrlTemplate;
      std::string tail = tails[i];
      // Stops the test before the unsigned subtractions below could wrap around on a template that
      // is too short.
      ASSERT_GT(e.UrlTemplate.size(), 8 + tail.size());
      EXPECT_EQ(e.UrlTemplate.substr(e.UrlTemplate.size() - tail.size()), tail);
      std::string host = e.UrlTemplate.substr(8, e.UrlTemplate.size() - 8 - tail.size());
      EXPECT_NE(host.find('.'), std::string::npos) << "host of " << names[i] << ": " << host;
      EXPECT_EQ(list.Bars[i].Index, i);
      EXPECT_EQ(list.Bars[i].Label, labels[i]);
      EXPECT_EQ(list.Bars[i].UrlTemplate, e.UrlTemplate);
    }
  }
}

// Built-in engines have the same three pieces separated by tabs as stored ones, so one parser can
// serve both.
TEST_F(SearchEngineListTest, BuiltInTemplatesAreInStoredForm) {
  EXPECT_EQ(SETemplates(), (std::vector<std::string>{
                               "Google\tg\thttps://www.google.com/search?q=%s",
                               "Aminet\ta\thttps://aminet.net/search?query=%s",
                               "DuckDuckGo\td\thttps://duckduckgo.com/?q=%s",
                               "Wikipedia\tw\thttps://en.wikipedia.org/wiki/%s",
                           }));
}

TEST_F(SearchEngineListTest, BuiltInHostsAreConfigurable) {
  test::TScratchDir dir;
  // Covers blanks around the equals sign and a host with a port, which goes into the URL
  // unchanged.
  dir.WriteFile("services.conf", "GoogleSearchHost = g.test\nAminetHost=a.test:8443\n"
                                 "DuckDuckGoHost=d.test\nWikipediaHost=w.test\n");
  SetServices(LoadServices(dir / "services.conf"));
  EXPECT_EQ(SETemplates(), (std::vector<std::string>{
                               "Google\tg\thttps://g.test/search?q=%s",
                               "Aminet\ta\thttps://a.test:8443/search?query=%s",
                               "DuckDuckGo\td\thttps://d.test/?q=%s",
                               "Wikipedia\tw\thttps://w.test/wiki/%s",
                           }));
  // A null reader will do here because a negative count reads no entries. The template shows the
  // new host, so the list is built from the services set at the time of the call.
  EXPECT_EQ(ReadSearchEngines(-1, nullptr).Engines[3].UrlTemplate, "https://w.test/wiki/%s");
}

TEST_F(SearchEngineListTest, CountZeroGivesEmptyList) {
  TStoredEntries stored;
  // A usable entry is present on purpose: the count of 0 must win over it without the entry even
  // being read.
  stored.Values[0] = "Google\tg\thttps://www.google.com/search?q=%s";
  TSearchEngineList list = ReadSearchEngines(0, stored.Reader());
  EXPECT_TRUE(list.Engines.empty());
  EXPECT_TRUE(list.Bars.empty());
  EXPECT_TRUE(stored.Asked.empty());
}

// A malformed value keeps its place as an empty entry, because the default engine is stored as an
// index and later entries must not move. The engine editor's Load differs: it drops such values.
TEST_F(SearchEngineListTest, WrongFormsStayAsEmptyEntriesWithoutBars) {
  TStoredEntries stored;
  stored.Values = {
      {0, "Alpha\ta\thttps://alpha.example/?q=%s"},
      {1, "Four\tf\thttps://four.example/\textra"},
      {2, "no tabs at all"},
      // 3 is missing: the empty text has one piece.
      {4, "Beta\t b \thttps://beta.example/?q="},
      {5, "Blank\t \t\x01https://blank.example/%s"},
      {6, "\t\t"},
  };
  TSearchEngineList list = ReadSearchEngines(7, stored.Reader());
  // Each index is read once and in ascending order, including the missing 3.
  EXPECT_EQ(stored.Asked, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(list.Engines.size(), 7u);

  EXPECT_EQ(list.Engines[0].Name, "Alpha");
  EXPECT_EQ(list.Engines[0].Shortcut, "a");
  // Four pieces, one piece and the empty text all end the same way: no part of a malformed value
  // is taken over.
  for (std::size_t i : {1u, 2u, 3u}) {
    EXPECT_EQ(list.Engines[i].Name, "") << i;
    EXPECT_EQ(list.Engines[i].Shortcut, "") << i;
    EXPECT_EQ(list.Engines[i].UrlTemplate, "") << i;
  }
  // The shortcut is trimmed; the label shows it as stored. Name and template stay as they are.
  EXPECT_EQ(list.Engines[4].Shortcut, "b");
  EXPECT_EQ(list.Engines[5].Shortcut, "");
  EXPECT_EQ(list.Engines[5].UrlTemplate, "\x01https://blank.example/%s");

  // Seven entries give four bars, because 1, 2 and 3 have none. A bar's Index is therefore its
  // place among the engines, not among the bars: the second bar belongs to engine 4.
  ASSERT_EQ(list.Bars.size(), 4u);
  EXPECT_EQ(list.Bars[0].Index, 0u);
  EXPECT_EQ(list.Bars[0].Label, "Alpha Shortcut: \"a:\"");
  EXPECT_EQ(list.Bars[1].Index, 4u);
  EXPECT_EQ(list.Bars[1].Label, "Beta Shortcut: \" b :\"");
  EXPECT_EQ(list.Bars[1].UrlTemplate, "https://beta.example/?q=");
  EXPECT_EQ(list.Bars[2].Index, 5u);
  // The shortcut is a single blank. The hint is left out when the trimmed shortcut is empty,
  // although the label otherwise uses the stored text.
  EXPECT_EQ(list.Bars[2].Label, "Blank");
  // Three empty pieces are a well-formed (if useless) entry.
  EXPECT_EQ(list.Bars[3].Index, 6u);
  EXPECT_EQ(list.Bars[3].Label, "");
}

// DEL is 0x7F and lies above the blank, so trimming only the bytes up to the blank would miss it.
TEST_F(SearchEngineListTest, AShortcutEndingInDelIsTheShortcutWithoutIt) {
  TStoredEntries stored;
  stored.Values = {{0, "Wiki\t\x7fw\x7f\thttps://w.example/?q=%s"}};
  TSearchEngineList list = ReadSearchEngines(1, stored.Reader());
  ASSERT_EQ(list.Engines.size(), 1u);
  EXPECT_EQ(list.Engines[0].Shortcut, "w");
  ASSERT_EQ(list.Bars.size(), 1u);
  EXPECT_EQ(list.Bars[0].Label, "Wiki Shortcut: \"\x7fw\x7f:\""); // the bar shows it as stored
}

// The cap applies to the reads as well as to the result; a damaged count would otherwise mean over
// two thousand million of them. Only index 0 has a value, so the other entries are empty and there
// is one bar.
TEST_F(SearchEngineListTest, HugeCountIsCapped) {
  TStoredEntries stored;
  stored.Values[0] = "Alpha\ta\thttps://alpha.example/?q=%s";
  TSearchEngineList list = ReadSearchEngines(INT32_MAX, stored.Reader());
  EXPECT_EQ(list.Engines.size(), static_cast<std::size_t>(MaxStoredSearchEngines));
  EXPECT_EQ(stored.Asked.size(), static_cast<std::size_t>(MaxStoredSearchEngines));
  EXPECT_EQ(list.Bars.size(), 1u);
}

TEST_F(SearchEngineListTest, InitSearchEnginesFillsTheGlobalList) {
  TStoredEntries stored;
  stored.Values = {{0, "bad"}, {1, "Alpha\ta\thttps://alpha.example/?q=%s"}};
  // The list goes into the global SearchEngines and only the bars are returned. The bad value at 0
  // still counts as an engine, so the single bar carries Index 1.
  std::vector<TSearchBarInfo> bars = InitSearchEngines(2, stored.Reader());
  ASSERT_EQ(SearchEngines.size(), 2u);
  EXPECT_EQ(SearchEngines[1].Name, "Alpha");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].Index, 1u);

  // Each call replaces the global list instead of adding to it: 2 engines become 4, then none. The
  // last call also leaves the list empty for whatever test runs next.
  InitSearchEngines(-1, stored.Reader());
  EXPECT_EQ(SearchEngines.size(), 4u);
  InitSearchEngines(0, stored.Reader());
  EXPECT_TRUE(SearchEngines.empty());
}

} // namespace
} // namespace orvani
