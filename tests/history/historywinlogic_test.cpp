// Tests of the history window's days and visits over a scratch history drawer: display texts,
// the day order, reading a day once, damaged day files, which URL a visit opens, and deleting.
#include "history/historywinlogic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "history/historyrecord.h"
#include "history/historysaveunit.h"
#include "support/filesizelimit.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

namespace orvani {
namespace {

namespace fs = std::filesystem;
using test::ReadWholeFile;
using test::WriteWholeFile;
using TTexts = std::vector<std::string>;

// Reads a sample file from the tests' data directory. ORVANI_TEST_DATA_DIR is a macro that the
// build has to define as a string.
std::string Golden(const std::string& name) {
  return ReadWholeFile(std::string(ORVANI_TEST_DATA_DIR) + "/history/" + name);
}

TEST(HistoryWinTexts, DayDisplayText) {
  // The name is cut by position, not parsed: four characters, two, two, joined by dashes. A short
  // name therefore leaves empty parts but keeps both dashes ("2026" gives "2026--"), and a ninth
  // character is dropped ("202612021" gives "2026-12-02").
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"20261202", "2026-12-02"},
      {"19991231", "1999-12-31"},
      {"2026", "2026--"},
      {"202612", "2026-12-"},
      {"", "--"},
      {"202612021", "2026-12-02"},
  };
  for (const auto& [name, text] : cases)
    EXPECT_EQ(DayDisplayText(name), text) << name;
}

TEST(HistoryWinTexts, LinkDisplayTextIsTimeBlankUrl) {
  // The 250 milliseconds must leave no trace in the text, which ends at whole seconds.
  const double time = DaysSince1899(TLocalDateTime{2026, 12, 2, 10, 20, 30, 250});
  EXPECT_EQ(LinkDisplayText(time, "https://www.example.com/"), "10:20:30 https://www.example.com/");
  EXPECT_EQ(LinkDisplayText(DaysSince1899(TLocalDateTime{2026, 12, 2, 0, 0, 0, 0}), ""),
            "00:00:00 ");
}

// Gives each test its own empty history drawer and points the history functions at it. The base
// directory outlives a test, so TearDown takes it back before the scratch directory goes.
class HistoryDaysTest : public testing::Test {
protected:
  void SetUp() override {
    fs::create_directory(history_);
    SetHistoryBaseDir(history_);
  }
  void TearDown() override { SetHistoryBaseDir(""); }

  std::string File(const std::string& name) const { return history_ + "/" + name; }
  void WriteIndex(const std::string& text) const { WriteWholeFile(File("index.dat"), text); }
  void WriteDay(const std::string& day, const std::string& bytes) const {
    WriteWholeFile(File(day + ".dat"), bytes);
  }

  test::TScratchDir scratch_;
  // Built from scratch_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string history_ = scratch_ / "History";
  THistoryDays days_;
};

TEST_F(HistoryDaysTest, DaysAreListedInIndexOrderNoneLoadedNoneCurrent) {
  WriteIndex("20261203\n20261201\n20261202\n");
  days_.Fill();
  EXPECT_EQ(days_.DayTexts(), (TTexts{"2026-12-03", "2026-12-01", "2026-12-02"}));
  EXPECT_EQ(days_.CurrentDay(), -1);
  // No day file exists in this test, so listing the days depends on the index alone.
  for (const TDayEntry& day : days_.Days())
    EXPECT_FALSE(day.Loaded) << day.DayName;
  EXPECT_EQ(days_.Days()[1].DayName, "20261201");
}

TEST_F(HistoryDaysTest, NoHistoryListsNoDays) {
  // Removes the drawer that SetUp made, so that even the index is missing.
  fs::remove_all(history_);
  days_.Fill();
  EXPECT_TRUE(days_.Days().empty());
  EXPECT_FALSE(days_.SelectDay(0).has_value());
}

TEST_F(HistoryDaysTest, SelectedDayShowsItsCompleteRecordsInFileOrder) {
  WriteIndex("20261202\n20261203\n20261204\n20261205\n20261206\n");
  WriteDay("20261202", Golden("one_record.dat"));
  WriteDay("20261203", Golden("truncated_tail.dat"));
  WriteDay("20261204", Golden("lying_length.dat"));
  WriteDay("20261205", Golden("negative_length.dat"));
  // 20261206 is listed but has no file.
  days_.Fill();
  // Records ahead of the damage are kept and the rest is dropped: the truncated file still shows
  // two visits, the files with a wrong length one. A listed day without a file gives an empty
  // list, not nullopt.
  const std::vector<std::pair<int, TTexts>> cases = {
      {0, {"https://www.example.com/"}},
      {1, {"https://one.example/", "https://two.example/"}},
      {2, {"https://one.example/"}},
      {3, {"https://one.example/"}},
      {4, {}},
  };
  for (const auto& [row, urls] : cases) {
    const auto texts = days_.SelectDay(row);
    ASSERT_TRUE(texts.has_value()) << row;
    EXPECT_EQ(days_.CurrentDay(), row);
    // Has to stop the test on a mismatch, because the loop below indexes the texts by the expected
    // count.
    ASSERT_EQ(texts->size(), urls.size()) << row;
    for (std::size_t i = 0; i < urls.size(); ++i) {
      // Each row is "hh:mm:ss", one blank and the URL.
      const std::string& text = (*texts)[i];
      // Nine is the eight characters of the time plus the blank. A shorter text must end the test
      // here, since the checks below read fixed positions and substr(8) throws on a text of fewer
      // than eight characters.
      ASSERT_GT(text.size(), 9u) << row;
      EXPECT_EQ(text[2], ':');
      EXPECT_EQ(text[5], ':');
      EXPECT_EQ(text.substr(8), " " + urls[i]) << row;
    }
  }
  // Going back to the first row after the damaged days shows that they left its visits untouched.
  EXPECT_EQ(days_.SelectDay(0), (TTexts{"10:20:30 https://www.example.com/"}));
}

TEST_F(HistoryDaysTest, DayFileIsReadOnlyAtItsFirstSelectionUntilTheNextFill) {
  WriteIndex("20261202\n");
  // The fraction of the number is the time of day: .5 shows as 12:00:00 and .75 as 18:00:00. The
  // whole part does not appear in the row.
  WriteDay("20261202", EncodeHistoryRecord(46000.5, "https://first.example/"));
  days_.Fill();
  EXPECT_EQ(days_.SelectDay(0), (TTexts{"12:00:00 https://first.example/"}));
  WriteDay("20261202", EncodeHistoryRecord(46000.5, "https://first.example/") +
                           EncodeHistoryRecord(46000.75, "https://later.example/"));
  // Row -1 unselects the day but does not forget what was read: choosing row 0 again still shows
  // one visit, although the file now holds two. Fill is what drops the old records.
  EXPECT_FALSE(days_.SelectDay(-1).has_value());
  EXPECT_EQ(days_.CurrentDay(), -1);
  EXPECT_EQ(days_.SelectDay(0), (TTexts{"12:00:00 https://first.example/"}));
  days_.Fill();
  EXPECT_EQ(days_.SelectDay(0),
            (TTexts{"12:00:00 https://first.example/", "18:00:00 https://later.example/"}));
}

TEST_F(HistoryDaysTest, DamagedIndexLineReadsNothingOutsideTheDrawer) {
  // This file lies one level above the drawer, exactly where the index line "../outside" would
  // lead if it were joined to the drawer's path and given the ending ".dat".
  WriteWholeFile(scratch_ / "outside.dat", EncodeHistoryRecord(46000.5, "https://secret/"));
  WriteIndex("../outside\n");
  days_.Fill();
  ASSERT_EQ(days_.Days().size(), 1u);
  // An optional without a value never equals a list, so this also demands that the row counts as a
  // valid day with no visits.
  EXPECT_EQ(days_.SelectDay(0), TTexts{});
}

TEST_F(HistoryDaysTest, LinkUrlOnlyForAVisitOfTheCurrentDay) {
  WriteIndex("20261202\n20261203\n");
  WriteDay("20261202", EncodeHistoryRecord(46000.5, "https://a.example/") +
                           EncodeHistoryRecord(46000.6, "https://b.example/"));
  days_.Fill();
  EXPECT_FALSE(days_.LinkUrl(0).has_value()); // no day chosen yet
  days_.SelectDay(0);
  // Rows 2 and -1 lie just past either end of the two visits.
  const std::vector<std::pair<int, std::optional<std::string>>> cases = {
      {0, "https://a.example/"}, {1, "https://b.example/"}, {2, std::nullopt}, {-1, std::nullopt}};
  for (const auto& [row, url] : cases)
    EXPECT_EQ(days_.LinkUrl(row), url) << row;
  // The visits of the day chosen before must not answer for this one.
  days_.SelectDay(1); // no file: no visits
  EXPECT_FALSE(days_.LinkUrl(0).has_value());
}

TEST_F(HistoryDaysTest, ClearCurrentDayRemovesItsFileAndIndexLineOnly) {
  WriteIndex("20261201\n20261202\n20261203\n");
  for (const char* day : {"20261201", "20261202", "20261203"})
    WriteDay(day, EncodeHistoryRecord(46000.5, "https://x.example/"));
  days_.Fill();
  EXPECT_FALSE(days_.ClearCurrentDay()); // none chosen: nothing happens
  EXPECT_EQ(days_.Days().size(), 3u);

  // The middle day is taken so that a mix-up with either neighbour would show in the files and the
  // index below.
  days_.SelectDay(1);
  EXPECT_TRUE(days_.ClearCurrentDay());
  // The next day has moved up into row 1. With no day current, a second call cannot delete it by
  // mistake.
  EXPECT_EQ(days_.CurrentDay(), -1);
  EXPECT_EQ(days_.DayTexts(), (TTexts{"2026-12-01", "2026-12-03"}));
  EXPECT_FALSE(fs::exists(File("20261202.dat")));
  EXPECT_TRUE(fs::exists(File("20261201.dat")));
  EXPECT_TRUE(fs::exists(File("20261203.dat")));
  EXPECT_EQ(ReadWholeFile(File("index.dat")), "20261201\n20261203\n");
}

TEST_F(HistoryDaysTest, DayStaysListedWhenTheIndexCannotBeRewritten) {
  WriteIndex("20261201\n20261202\n");
  WriteDay("20261201", EncodeHistoryRecord(46000.5, "https://x.example/"));
  days_.Fill();
  days_.SelectDay(0);
  {
    // The shortened index would be the nine bytes "20261202\n", which the limit does not let
    // through. The block lifts the limit before the checks.
    test::TFileSizeLimit limit(4);
    EXPECT_THROW(days_.ClearCurrentDay(), std::runtime_error);
  }
  // A failed rewrite must change nothing: the list, the current day, the day's file and the old
  // index text all stay. So the index has to be replaced before the file is deleted, and its old
  // text must survive the failed write.
  EXPECT_EQ(days_.DayTexts(), (TTexts{"2026-12-01", "2026-12-02"}));
  EXPECT_EQ(days_.CurrentDay(), 0);
  EXPECT_TRUE(fs::exists(File("20261201.dat")));
  EXPECT_EQ(ReadWholeFile(File("index.dat")), "20261201\n20261202\n");
}

TEST_F(HistoryDaysTest, ClearingADayWithoutAFileRemovesTheDanglingLine) {
  WriteIndex("20261201\n20261202\n");
  WriteDay("20261201", EncodeHistoryRecord(46000.5, "https://x.example/"));
  days_.Fill();
  // The missing file is no error when the day is chosen, nor when it is cleared.
  ASSERT_EQ(days_.SelectDay(1), TTexts{});
  EXPECT_TRUE(days_.ClearCurrentDay());
  EXPECT_EQ(ReadWholeFile(File("index.dat")), "20261201\n");
  EXPECT_EQ(days_.DayTexts(), TTexts{"2026-12-01"});
}

TEST_F(HistoryDaysTest, ClearAllRemovesEveryDayFileAndTheIndex) {
  WriteIndex("20261201\n20261202\n");
  WriteDay("20261201", EncodeHistoryRecord(46000.5, "https://x.example/"));
  WriteDay("20261202", EncodeHistoryRecord(46000.5, "https://y.example/"));
  days_.Fill();
  days_.SelectDay(0);
  days_.ClearAll();
  EXPECT_TRUE(days_.Days().empty());
  EXPECT_EQ(days_.CurrentDay(), -1);
  EXPECT_FALSE(fs::exists(File("20261201.dat")));
  EXPECT_FALSE(fs::exists(File("20261202.dat")));
  EXPECT_FALSE(fs::exists(File("index.dat")));
  // The drawer itself stays, and filling from it again finds no days.
  EXPECT_TRUE(fs::exists(history_));
  days_.Fill();
  EXPECT_TRUE(days_.Days().empty());
}

} // namespace
} // namespace orvani
