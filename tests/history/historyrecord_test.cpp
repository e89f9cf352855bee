// Tests of the history's day-file records, day counts and day names.
#include "history/historyrecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

namespace orvani {
namespace {

std::string DataFile(const std::string& name) {
  return std::string(ORVANI_TEST_DATA_DIR) + "/history/" + name;
}

// A file that does not open marks the test as failed but does not stop it; the result is then an
// empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TLocalDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return TLocalDateTime{y, mo, d, h, mi, s, ms};
}

// Whole days from 30 December 1899, which is day 0, to 2 December 2026.
constexpr double Dec2nd2026 = 46358;

TEST(HistoryTimeTest, DaysSince1899) {
  struct TCase {
    TLocalDateTime Time;
    double Days;
  };
  // Before day 0 the time of day is counted away from zero: 29 December is -1, and 06:00 makes it
  // -1.25, not -0.75. In the last row 10:20:30.250 is 37230250 of the day's 86400000 milliseconds.
  // The comparison is exact, so the calculation must give the very same double.
  const TCase cases[] = {
      {At(1899, 12, 30), 0.0},
      {At(1899, 12, 31, 12), 1.5},
      {At(1900, 1, 1), 2.0},
      {At(1899, 12, 29, 6), -1.25},
      {At(2000, 3, 1), 36586.0},
      {At(2026, 12, 2, 18), Dec2nd2026 + 0.75},
      {At(2026, 12, 2, 10, 20, 30, 250), Dec2nd2026 + 37230250.0 / 86400000.0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DaysSince1899(c.Time), c.Days) << DayNameOf(c.Time);
}

TEST(HistoryTimeTest, DayNamesAndTimesOfDay) {
  EXPECT_EQ(DayNameOf(At(2026, 12, 2, 23, 59)), "20261202");
  EXPECT_EQ(DayNameOf(At(987, 1, 9)), "09870109");
  EXPECT_EQ(VisitTimeText(Dec2nd2026 + 37230250.0 / 86400000.0), "10:20:30");
  EXPECT_EQ(VisitTimeText(0.5), "12:00:00");
  // Times are cut to the second, not rounded. Even less than a microsecond before midnight must
  // read 23:59:59, never 24:00:00 or the next day's 00:00:00.
  EXPECT_EQ(VisitTimeText(DaysSince1899(At(2026, 12, 2, 23, 59, 59, 999))), "23:59:59");
  EXPECT_EQ(VisitTimeText(Dec2nd2026 + 0.99999999999), "23:59:59");
  EXPECT_EQ(VisitTimeText(-1.25), "06:00:00");
  EXPECT_EQ(VisitTimeText(std::numeric_limits<double>::quiet_NaN()), "00:00:00"); // damaged time
}

TEST(HistoryRecordTest, EncodesLikeTheIndependentEncoder) {
  EXPECT_EQ(EncodeHistoryRecord(DaysSince1899(At(2026, 12, 2, 10, 20, 30, 250)),
                                "https://www.example.com/"),
            ReadBytes(DataFile("one_record.dat")));
  std::string empty = EncodeHistoryRecord(1.5, "");
  // A record is 8 bytes of little-endian double, here 1.5, then 4 bytes of URL length, then the
  // URL. The explicit size 12 is needed because the literal starts with a zero byte.
  EXPECT_EQ(empty, std::string("\0\0\0\0\0\0\xF8\x3F\0\0\0\0", 12));
}

struct TDayFileCase {
  std::string File;
  std::vector<THistoryRecord> Records;
};

class DayFileTest : public testing::TestWithParam<TDayFileCase> {};

// Reading stops at the first record that is cut off or has an impossible length and keeps those
// before it. A missing file gives an empty list, not an error, while an empty URL is a valid
// record.
TEST_P(DayFileTest, ReadsCompleteRecordsOnly) {
  EXPECT_EQ(ReadDayFile(DataFile(GetParam().File)), GetParam().Records);
}

double At2nd(int h, int m, int s = 0) {
  return DaysSince1899(At(2026, 12, 2, h, m, s));
}

INSTANTIATE_TEST_SUITE_P(
    GoldenFiles, DayFileTest,
    testing::Values(TDayFileCase{"one_record.dat",
                                 {{DaysSince1899(At(2026, 12, 2, 10, 20, 30, 250)),
                                   "https://www.example.com/"}}},
                    TDayFileCase{"midnight.dat",
                                 {{At2nd(23, 59), "https://a.example/"},
                                  {DaysSince1899(At(2026, 12, 3, 0, 1)), "https://b.example/"}}},
                    TDayFileCase{"truncated_tail.dat",
                                 {{At2nd(8, 0), "https://one.example/"},
                                  {At2nd(9, 30, 15), "https://two.example/"}}},
                    TDayFileCase{"lying_length.dat", {{At2nd(8, 0), "https://one.example/"}}},
                    TDayFileCase{"negative_length.dat", {{At2nd(8, 0), "https://one.example/"}}},
                    TDayFileCase{"empty_url.dat", {{At2nd(7, 0), ""}, {At2nd(7, 0, 1), "x"}}},
                    TDayFileCase{"no_such_file.dat", {}}));

TEST(DayFileCutTest, EveryCutKeepsTheRecordsBeforeIt) {
  // Each record takes 32 bytes: 12 before the URL and 20 of URL. A cut at 31 therefore keeps none,
  // 32 to 63 keep one, and 64 keeps both.
  const std::string bytes = ReadBytes(DataFile("truncated_tail.dat")).substr(0, 64); // two records
  ASSERT_EQ(bytes.size(), 64u);
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    std::size_t expected = length < 32 ? 0 : (length < 64 ? 1 : 2);
    EXPECT_EQ(DecodeDayFile(std::string_view(bytes).substr(0, length)).size(), expected)
        << "cut at " << length;
  }
}

} // namespace
} // namespace orvani
