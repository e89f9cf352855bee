// The bookmark record and file: reading lines with and without tabs under every line ending,
// titles made from URLs, writing with tabs in titles, the round trip through the golden file, the
// atomic replacement, and the manager's row rules.
#include "bookmarks/bookmarkunit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

namespace orvani {
namespace {

using test::TScratchDir;

// The directory of the golden files is a macro supplied by the build, not a path relative to where
// the test is started.
const std::string kDataDir = std::string(ORVANI_TEST_DATA_DIR) + "/bookmarks";

// The list AddBook would build from a file's lines.
TBookmarkList ListOf(const std::vector<TBookmarkLine>& lines) {
  TBookmarkList list;
  // MakeBookmark also fills in missing titles, so the list can differ from the lines: a line with
  // an empty title gets one made from its URL.
  for (const TBookmarkLine& line : lines)
    list.push_back(MakeBookmark(line.Title, line.URL));
  return list;
}

struct TParseCase {
  // This becomes part of the test's name, so it must be unique within the suite and hold only
  // letters, digits and underscores.
  const char* Name;
  std::string Text;
  std::vector<TBookmarkLine> Expected;
};

class ParseBookmarkTextTest : public ::testing::TestWithParam<TParseCase> {};

TEST_P(ParseBookmarkTextTest, SplitsAtTheFirstTabAndSkipsLinesWithout) {
  EXPECT_EQ(ParseBookmarkText(GetParam().Text), GetParam().Expected);
}

// A tab alone makes an entry with two empty texts, while a line without one makes none. Blank
// lines therefore vanish, and a CR LF pair gives the same entries whether it is taken as one line
// end or as two.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseBookmarkTextTest,
    ::testing::Values(
        TParseCase{"Empty", "", {}}, TParseCase{"OneLine", "A\thttp://a/\n", {{"A", "http://a/"}}},
        TParseCase{"NoLineEndAtTheEnd", "A\thttp://a/", {{"A", "http://a/"}}},
        TParseCase{"LineWithoutTabSkipped", "no tab\nB\tb\n\n", {{"B", "b"}}},
        TParseCase{"CrLfAndCrAlone", "A\ta\r\nB\tb\rC\tc\n", {{"A", "a"}, {"B", "b"}, {"C", "c"}}},
        TParseCase{"CrLfSplitNothingBetween", "A\ta\r\n\r\nB\tb", {{"A", "a"}, {"B", "b"}}},
        TParseCase{"SecondTabStaysInTheUrl", "T\tu\tv\t\n", {{"T", "u\tv\t"}}},
        TParseCase{"EmptyTitleAndUrl", "\t\n", {{"", ""}}},
        TParseCase{"NothingTrimmed", " A \t http://a/ \n", {{" A ", " http://a/ "}}},
        TParseCase{"TabOnTheNextLineDoesNotCount", "no tab\n\tx\n", {{"", "x"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A damaged file reads in work in proportion to its size: the reader's count of bytes looked at
// for 4n damaged lines stays near four times that for n (a search past the line's end for a tab,
// as a reader gone quadratic would do, makes it about 16).
TEST(ParseBookmarkTextTest, DamagedFilesAreReadInLinearWork) {
  const struct {
    const char* Name;
    const char* Line;
  } kinds[] = {
      {"no tab on any line", "damaged line without a tab\n"},
      {"carriage returns alone", "no tab\r"},
      {"empty lines", "\n"},
      {"a tab on every line", "title\thttp://x/\n"},
  };
  auto workFor = [](const char* line, std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
      text += line;
    }
    text += "last\tline"; // the one tab is at the very end
    std::size_t looked = 0;
    ParseBookmarkText(text, &looked);
    return looked;
  };
  for (const auto& kind : kinds) {
    const std::size_t small = workFor(kind.Line, 2000);
    const std::size_t large = workFor(kind.Line, 8000);
    EXPECT_GE(small, 2000u) << kind.Name;
    EXPECT_LT(large, small * 5) << kind.Name << ": " << small << " then " << large;
  }
}

TEST(MakeBookmarkTest, EmptyTitleBecomesTheFirstTwentyBytesOfTheUrl) {
  EXPECT_EQ(MakeBookmark("", "https://www.example.org/path")->Title, "https://www.example.");
  EXPECT_EQ(MakeBookmark("", "http://a/")->Title, "http://a/");
  EXPECT_EQ(MakeBookmark("", "")->Title, "");
  const auto titled = MakeBookmark("Title", "http://a/");
  EXPECT_EQ(titled->Title, "Title");
  EXPECT_EQ(titled->URL, "http://a/");
  EXPECT_EQ(titled->MenuItem, nullptr);
}

// The menu item is copied as a pointer, so source and target refer to the same item afterwards.
TEST(BookmarkTest, AssignCopiesAllThreeFields) {
  int item = 0;
  TBookmark source{"http://s/", "Source", &item};
  TBookmark target{"http://t/", "Target", nullptr};
  target.Assign(source);
  EXPECT_EQ(target.URL, "http://s/");
  EXPECT_EQ(target.Title, "Source");
  EXPECT_EQ(target.MenuItem, &item);
}

TEST(FormatBookmarkTextTest, TabsAndLineBreaksInTitlesBecomeBlanksAndEveryLineEnds) {
  const TBookmarkList list =
      ListOf({{"A\tB\t", "http://a/\tx"}, {"Plain", ""}, {"Two\nlines\r\nand\rmore", "http://t/"}});
  const std::string text = FormatBookmarkText(list);
  EXPECT_EQ(text, "A B \thttp://a/\tx\nPlain\t\nTwo lines  and more\thttp://t/\n");
  // Such a title reads back as one title; the URL keeps its tab.
  const std::vector<TBookmarkLine> expected = {
      {"A B ", "http://a/\tx"}, {"Plain", ""}, {"Two lines  and more", "http://t/"}};
  EXPECT_EQ(ParseBookmarkText(text), expected);
  EXPECT_EQ(FormatBookmarkText({}), "");
}

// Two copies of the program share one file: what the other copy changed since this one last read
// or wrote the file is kept, and this copy's order wins.
struct TMergeCase {
  const char* Name;
  std::vector<TBookmarkLine> Base, Disk, Ours, Expected;
};

class MergeBookmarkLinesTest : public ::testing::TestWithParam<TMergeCase> {};

TEST_P(MergeBookmarkLinesTest, KeepsTheOtherCopysChanges) {
  const TMergeCase& c = GetParam();
  EXPECT_EQ(MergeBookmarkLines(c.Base, c.Disk, c.Ours), c.Expected);
}

const TBookmarkLine kA{"A", "http://a/"};
const TBookmarkLine kB{"B", "http://b/"};
const TBookmarkLine kC{"C", "http://c/"};
const TBookmarkLine kD{"D", "http://d/"};

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeBookmarkLinesTest,
    ::testing::Values(
        TMergeCase{"NobodyElseChanged", {kA, kB}, {kA, kB}, {kB, kA, kC}, {kB, kA, kC}},
        TMergeCase{"OtherAddedOneThisCopyAddedOne", {kA}, {kA, kB}, {kA, kC}, {kA, kC, kB}},
        TMergeCase{"OtherRemovedOne", {kA, kB, kC}, {kA, kC}, {kC, kB, kA, kD}, {kC, kA, kD}},
        TMergeCase{"BothAddedTheSameLine", {kA}, {kA, kB}, {kA, kB}, {kA, kB}},
        TMergeCase{"DuplicatesCountOneByOne", {kA, kA}, {kA, kA, kA}, {kA}, {kA, kA}},
        TMergeCase{"OtherRenamed",
                   {kA, kB},
                   {{"A2", "http://a/"}, kB},
                   {kB, kA},
                   {kB, {"A2", "http://a/"}}},
        TMergeCase{"FileGoneRemovesWhatItHeld", {kA}, {}, {kA, kB}, {kB}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Reading returns the raw lines: the empty title stays empty, both "Dup" entries are kept and the
// Latin-1 byte is not converted.
TEST(BookmarkFileTest, GoldenFileReadsAndWritesBack) {
  std::vector<TBookmarkLine> lines;
  ASSERT_EQ(ReadBookmarkFile(kDataDir + "/Bookmarks.dat", lines), TBookmarkFileRead::Read);
  const std::vector<TBookmarkLine> expected = {
      {"Example", "http://example.com/"},
      {"", "https://www.example.org/a/long/path"},
      {"Two tabs", "http://a.example/?q=1\tand more"},
      {"Dup", "http://dup.example/"},
      {"Dup", "http://dup.example/"},
      {"\xe4 Latin-1", "http://latin.example/"},
      {"Last without line end", "http://last.example/"},
  };
  EXPECT_EQ(lines, expected);

  TScratchDir dir;
  const std::string path = dir / "Bookmarks.dat";
  WriteBookmarkFile(path, ListOf(lines));
  EXPECT_EQ(test::ReadWholeFile(path), test::ReadWholeFile(kDataDir + "/Bookmarks.written.dat"));

  // The written file reads back to the same list.
  std::vector<TBookmarkLine> again;
  ASSERT_EQ(ReadBookmarkFile(path, again), TBookmarkFileRead::Read);
  ASSERT_EQ(again.size(), expected.size());
  // The second title was empty in the golden file. ListOf filled it in before the first write, so
  // it comes back from the written file as ordinary text.
  EXPECT_EQ(again[1].Title, "https://www.example.");
  // Writing the list once more gives identical bytes, so the format is stable after the first
  // write.
  EXPECT_EQ(FormatBookmarkText(ListOf(again)), test::ReadWholeFile(path));
}

TEST(BookmarkFileTest, MissingAndUnreadableAreTold) {
  TScratchDir dir;
  // The list starts filled to show that a failed read empties it instead of leaving old entries
  // for the caller.
  std::vector<TBookmarkLine> lines = {{"left", "over"}};
  EXPECT_EQ(ReadBookmarkFile(dir / "none.dat", lines), TBookmarkFileRead::Missing);
  EXPECT_TRUE(lines.empty());
  // A directory of that name opens but cannot be read.
  std::filesystem::create_directory(dir / "dir.dat");
  EXPECT_EQ(ReadBookmarkFile(dir / "dir.dat", lines), TBookmarkFileRead::Unreadable);
  EXPECT_TRUE(lines.empty());
}

TEST(BookmarkFileTest, ReplacesTheFileWholeAndKeepsItsRights) {
  TScratchDir dir;
  const std::string path = dir / "Bookmarks.dat";
  dir.WriteFile("Bookmarks.dat", "Old\thttp://old/\n");
  ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  WriteBookmarkFile(path, ListOf({{"New", "http://new/"}}));
  EXPECT_EQ(test::ReadWholeFile(path), "New\thttp://new/\n");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0400u);
  // A new file took the old one's place, and nothing is left beside it.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);

  // An empty list gives an empty file.
  WriteBookmarkFile(path, {});
  EXPECT_EQ(test::ReadWholeFile(path), "");
}

TEST(BookmarkFileTest, FailedWriteRaisesAndLeavesTheOldFile) {
  TScratchDir dir;
  const std::string path = dir / "Bookmarks.dat";
  dir.WriteFile("Bookmarks.dat", "Old\thttp://old/\n");
  // A directory in place of the file: the new file is written but cannot be renamed over it.
  const std::string blocked = dir / "blocked";
  std::filesystem::create_directory(blocked);
  dir.WriteFile("blocked/inside", "x");
  // The error is caught by hand because its text is checked as well: it has to name the file that
  // could not be replaced.
  try {
    WriteBookmarkFile(blocked, ListOf({{"New", "http://new/"}}));
    FAIL() << "no error";
  } catch (const TBookmarkFileError& error) {
    EXPECT_NE(std::string(error.what()).find(blocked), std::string::npos) << error.what();
  }
  // The two entries are Bookmarks.dat and the directory "blocked"; the iterator does not descend,
  // so the file inside is not counted.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            2); // no temporary file left behind
  // A drawer that does not exist.
  EXPECT_THROW(WriteBookmarkFile(dir / "no/such/Bookmarks.dat", {}), TBookmarkFileError);
  EXPECT_EQ(test::ReadWholeFile(path), "Old\thttp://old/\n");
}

TEST(BookmarkFileTest, FileLivesInTheProgramDrawer) {
  TScratchDir dir;
  test::TScopedEnv home("ORVANI_HOME", dir.Path());
  EXPECT_EQ(BookmarkFileName(), dir.Path() + "/Bookmarks.dat");
}

// A row holds the decimal index of a working copy. With two copies only "0" and "1" are valid;
// other text gives -1 and is shown as it stands. The whole text must be a number, so " 1" and "1x"
// fail, and the 20-digit case is too large for 64 bits and must not wrap round to a valid index.
TEST(BookmarkRowsTest, RowTextNamesAWorkingCopyOrNothing) {
  const TBookmarkList working = ListOf({{"Zero", "z"}, {"One", "o"}});
  struct TCase {
    std::string Text;
    int Index;
    std::string Shown;
  };
  for (const TCase& c : std::vector<TCase>{{"0", 0, "Zero"},
                                           {"1", 1, "One"},
                                           {"2", -1, "2"},
                                           {"-1", -1, "-1"},
                                           {"", -1, ""},
                                           {"1x", -1, "1x"},
                                           {" 1", -1, " 1"},
                                           {"99999999999999999999", -1, "99999999999999999999"}}) {
    EXPECT_EQ(RowBookmarkIndex(c.Text, working.size()), c.Index) << c.Text;
    EXPECT_EQ(RowDisplayText(c.Text, working), c.Shown) << c.Text;
  }
}

std::vector<std::string> Titles(const TBookmarkList& list) {
  std::vector<std::string> titles;
  for (const auto& bookmark : list)
    titles.push_back(bookmark->Title);
  return titles;
}

// The rows alone decide the length and order of the result. Leaving out "0" and "2" keeps just B,
// no rows empty the list, and naming "0" twice makes the three old entries grow to four with A in
// front twice.
TEST(BookmarkRowsTest, WriteBackFollowsTheRows) {
  const TBookmarkList working = ListOf({{"A", "a"}, {"B", "b"}, {"C", "c"}});
  struct TCase {
    std::vector<std::string> Rows;
    std::vector<std::string> Titles;
  };
  for (const TCase& c : std::vector<TCase>{
           {{"0", "1", "2"}, {"A", "B", "C"}},
           {{"2", "0", "1"}, {"C", "A", "B"}},
           {{"1"}, {"B"}},
           {{}, {}},
           {{"0", "0", "1", "2"}, {"A", "A", "B", "C"}},
       }) {
    // WriteBackRows changes its target, so each case starts from a new list of three old entries.
    TBookmarkList target = ListOf({{"old0", "o0"}, {"old1", "o1"}, {"old2", "o2"}});
    WriteBackRows(c.Rows, working, target);
    EXPECT_EQ(Titles(target), c.Titles);
  }
  // A row that names no copy leaves the entry as the shortening left it: entries go from the
  // front, so the last old entry stands there.
  TBookmarkList target = ListOf({{"old0", "o0"}, {"old1", "o1"}, {"old2", "o2"}});
  // Two rows against three entries drop old0. Row "0" then turns old1 into A, and "x" leaves old2
  // untouched.
  WriteBackRows({"0", "x"}, working, target);
  EXPECT_EQ(Titles(target), (std::vector<std::string>{"A", "old2"}));
  EXPECT_EQ(target[0]->URL, "a");
}

} // namespace
} // namespace orvani
