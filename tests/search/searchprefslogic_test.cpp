// The search engine editor's list: loading from the settings or the list in use, the shortcut
// check of Apply, removing, and what saving stores.
#include "search/searchprefslogic.h"

#include "settings/prefsunit.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

// Copies the names in list order, so one comparison checks count, order and content together.
std::vector<std::string> Names(const TSearchEngineEditor& editor) {
  std::vector<std::string> names;
  for (const TSearchEngineEntry& entry : editor.Entries())
    names.push_back(entry.Name);
  return names;
}

// The middle entry has no name. A load with a negative count drops it, which leaves two entries
// and puts Wikipedia at index 1. Tests that pass a count of 0 or more get nothing from this list.
const std::vector<TSearchEngine> kBuiltIn = {
    {"Google", "g", "https://g.test/?q=%s"}, {"", "", ""}, {"Wikipedia", "w", "https://w.test/%s"}};

TEST(SearchEngineEditor, NoStoredListCopiesTheNamedEnginesInUse) {
  TSearchEngineEditor editor;
  editor.Load(
      -1,
      [](int32_t) -> std::string {
        // A negative count must not ask for stored values at all, so a single call of the reader
        // fails the test.
        ADD_FAILURE();
        return {};
      },
      kBuiltIn);
  EXPECT_EQ(Names(editor), (std::vector<std::string>{"Google", "Wikipedia"}));
  EXPECT_EQ(editor.Entries()[1].Shortcut, "w");
  EXPECT_FALSE(editor.Current());
}

TEST(SearchEngineEditor, StoredListSkipsMalformedValuesAndTrimsShortcuts) {
  // Of these five values, "Bad" has two pieces and "Four" has four, so both are dropped. "\t\t"
  // splits into three empty pieces, which is the right number, so it stays as an entry with an
  // empty name. That makes three entries.
  const std::vector<std::string> stored = {"One\t o \thttps://1.test/%s", "Bad\tonly two",
                                           "Four\ta\tb\tc", "\t\t", "Two\t\thttps://2.test/"};
  TSearchEngineEditor editor;
  editor.Load(
      5, [&](int32_t i) { return stored.at(static_cast<std::size_t>(i)); }, kBuiltIn);
  EXPECT_EQ(Names(editor), (std::vector<std::string>{"One", "", "Two"}));
  EXPECT_EQ(editor.Entries()[0].Shortcut, "o");
  EXPECT_EQ(editor.Entries()[0].UrlTemplate, "https://1.test/%s");
  // A stored count of 0 is an empty list, not the built-in one.
  editor.Load(
      0, [](int32_t) { return std::string("x\ty\tz"); }, kBuiltIn);
  EXPECT_TRUE(editor.Entries().empty());
}

// Only the ends are trimmed: a DEL between two letters stays. The byte 0xE4 must survive too,
// although it is negative where char is signed and would then compare as less than a blank.
TEST(SearchEngineEditor, ShortcutsLoseBlanksAndControlBytesAtBothEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {" g ", "g"},      {"\x7fg\x7f", "g"}, {"\t\x01g\r", "g"}, {"g\x7fh", "g\x7fh"},
      {"\x7f \x7f", ""}, {"\xe4", "\xe4"},   {"", ""},
  };
  for (const auto& [stored, trimmed] : cases) {
    EXPECT_EQ(TrimShortcut(stored), trimmed) << stored;
  }
}

// The check compares trimmed shortcuts, so " g " clashes with the stored "g". With no entry
// current, Apply appends; with one current, it changes that entry in place.
TEST(SearchEngineEditor, ApplyRefusesAShortcutInUseByAnotherEntry) {
  TSearchEngineEditor editor;
  editor.Load(-1, {}, kBuiltIn);
  // A new entry with Google's shortcut: refused and not added.
  EXPECT_EQ(editor.Apply("Example", " g ", "https://e.test/"),
            std::optional<std::string>("Error: the Shortcut is already in use for Google"));
  EXPECT_EQ(editor.Entries().size(), 2u);
  EXPECT_FALSE(editor.Current());
  // Case matters.
  EXPECT_EQ(editor.Apply("Example", "G", "https://e.test/"), std::nullopt);
  ASSERT_EQ(editor.Entries().size(), 3u);
  EXPECT_EQ(editor.Entries()[2].Shortcut, "G");
  EXPECT_FALSE(editor.Current());
  // An entry may keep its own shortcut; another's is refused and the entry stays current.
  ASSERT_NE(editor.Select(0), nullptr);
  EXPECT_EQ(editor.Apply("Google 2", "g", "https://g2.test/"), std::nullopt);
  EXPECT_EQ(editor.Entries()[0].Name, "Google 2");
  editor.Select(0);
  // "w" belongs to Wikipedia at index 1. The refusal comes before any field is changed, so the
  // name set by the Apply before it is still there.
  EXPECT_TRUE(editor.Apply("Google 3", "w", "x").has_value());
  EXPECT_EQ(editor.Current(), std::optional<std::size_t>(0));
  EXPECT_EQ(editor.Entries()[0].Name, "Google 2");
}

// All three shortcuts are empty once trimmed. The check for duplicates has to leave such shortcuts
// out, or the second Apply would be refused.
TEST(SearchEngineEditor, EmptyShortcutsBecomeABlankAndMayRepeat) {
  TSearchEngineEditor editor;
  editor.Load(0, {}, kBuiltIn);
  EXPECT_EQ(editor.Apply("A", "", "https://a.test/"), std::nullopt);
  EXPECT_EQ(editor.Apply("B", "", "https://b.test/"), std::nullopt);
  EXPECT_EQ(editor.Apply("C", "  ", "https://c.test/"), std::nullopt);
  ASSERT_EQ(editor.Entries().size(), 3u);
  EXPECT_EQ(editor.Entries()[0].Shortcut, " ");
  EXPECT_EQ(editor.Entries()[2].Shortcut, "  "); // kept as typed
}

TEST(SearchEngineEditor, SelectOutsideAndRemove) {
  TSearchEngineEditor editor;
  editor.Load(-1, {}, kBuiltIn);
  EXPECT_EQ(editor.Select(5), nullptr);
  EXPECT_FALSE(editor.Current());
  editor.RemoveCurrent(); // nothing current: nothing removed
  EXPECT_EQ(editor.Entries().size(), 2u);
  editor.Select(0);
  editor.RemoveCurrent();
  EXPECT_EQ(Names(editor), (std::vector<std::string>{"Wikipedia"}));
  EXPECT_FALSE(editor.Current());
}

TEST(SearchEngineEditor, SaveStoresCountAndEntriesWithoutWritingTheFile) {
  test::TScratchDir drawer;
  const std::string file = drawer / "Orvani.ini";
  test::WriteWholeFile(file, "[SearchEngines]\nCount=3\nSE0=a\tb\tc\nSE1=d\te\tf\nSE2=g\th\ti\n");
  TGeneralPrefs prefs(file);
  TSearchEngineEditor editor;
  // The settings hold a count of 3, so the empty list of engines in use plays no part.
  editor.Load(prefs, {});
  editor.Select(1);
  editor.RemoveCurrent();
  // Removing left no entry current, so this appends. One entry went and one came: the count is 3
  // again, but the old SE2 has moved up to index 1.
  editor.Apply("New", "", "https://n.test/%s");
  editor.Save(prefs);
  EXPECT_EQ(prefs.GetSECount(), 3);
  EXPECT_EQ(prefs.GetSearchEngine(0), "a\tb\tc");
  EXPECT_EQ(prefs.GetSearchEngine(1), "g\th\ti");
  EXPECT_EQ(prefs.GetSearchEngine(2), "New\t \thttps://n.test/%s");
  EXPECT_EQ(test::ReadWholeFile(file),
            "[SearchEngines]\nCount=3\nSE0=a\tb\tc\nSE1=d\te\tf\nSE2=g\th\ti\n");

  // Removing everything stores a count of 0; the old keys stay.
  editor.Load(prefs, {});
  while (!editor.Entries().empty()) {
    // Removing clears the current entry, and RemoveCurrent does nothing without one. Without a new
    // Select in each pass the loop would not end.
    editor.Select(0);
    editor.RemoveCurrent();
  }
  editor.Save(prefs);
  EXPECT_EQ(prefs.GetSECount(), 0);
  // The count alone decides how long the list is, so a leftover SE0 does not bring an engine back.
  EXPECT_EQ(prefs.GetSearchEngine(0), "a\tb\tc");
}

} // namespace
} // namespace orvani
