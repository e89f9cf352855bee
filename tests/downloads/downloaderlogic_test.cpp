// Tests of the download manager's texts and the downloadable content-type rule.
#include "downloads/downloaderlogic.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

// Checks the texts the download manager shows and the rule that decides which content types count
// as downloadable, mostly by comparing results with tables of expected values. The row test builds
// on the others: DownloadRowTexts has to shorten the name and to show sizes and remaining time in
// the same forms that the separate tests of those functions expect. The tests share no state, so
// their order does not matter.
TEST(FormatBytes, UnitsAndRounding) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "0bytes"},
      {999, "999bytes"},
      {-5000, "-5000bytes"},
      {1000, "1.0kbytes"},
      {1536, "1.5kbytes"},
      {1000 * 1024 - 1, "1000.0kbytes"},
      {1000 * 1024, "1.0Mbytes"},
      {1572864, "1.5Mbytes"},
      {int64_t(3) << 30, "3.0Gbytes"},
      {int64_t(5) << 40, "5.0Tbytes"},
      {int64_t(2000) << 40, "2000.0Tbytes"},
  };
  // The unit changes at 1000 although the divisor is 1024: 1000 / 1024 = 0.98 shows as 1.0kbytes,
  // and 1000 * 1024 - 1 still shows as 1000.0kbytes. The negative value stays in bytes, and Tbytes
  // goes on past 1000.
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(FormatBytes(value), text) << value;
  }
}

TEST(FormatTime, HoursMinutesSeconds) {
  EXPECT_EQ(FormatTime(3725), "01:02:05");
  EXPECT_EQ(FormatTime(0), "00:00:00");
  EXPECT_EQ(FormatTime(-61), "00:01:01");
  EXPECT_EQ(FormatTime(360000), "100:00:00");
  // The absolute value 2147483648 does not fit into int32_t, so the sign has to be dropped in a
  // wider or unsigned type: 596523 * 3600 + 14 * 60 + 8.
  EXPECT_EQ(FormatTime(INT32_MIN), "596523:14:08");
}

TEST(IsDownloadableMime, WholeTextLowerCaseComparison) {
  for (const char* type : DoNotDownload) {
    EXPECT_FALSE(IsDownloadableMime(type)) << type;
  }
  EXPECT_FALSE(IsDownloadableMime("Image/PNG"));
  EXPECT_TRUE(IsDownloadableMime("text/html; charset=utf-8"));
  EXPECT_TRUE(IsDownloadableMime(" text/html"));
  EXPECT_TRUE(IsDownloadableMime(""));
  EXPECT_TRUE(IsDownloadableMime("application/zip"));
}

TEST(DownloadName, LastComponentAfterAnySeparator) {
  EXPECT_EQ(DownloadName("RAM:file.zip"), "file.zip");
  EXPECT_EQ(DownloadName("/home/u/Downloads/a.lha"), "a.lha");
  // With mixed separators the last one of whatever kind decides, here the backslash.
  EXPECT_EQ(DownloadName("Work:dir/sub\\b.txt"), "b.txt");
  EXPECT_EQ(DownloadName("plain"), "plain");
}

TEST(DownloadRowTexts, Rows) {
  struct TCase {
    TDownloadFigures Figures;
    std::array<std::string, kDownloadColumns> Expected;
  };
  const std::vector<TCase> cases = {
      // Before the first report.
      {{0, 0, 0, 0}, {"f.zip", "0.0%", "0bytes", "0bytes", "0bytes/s", "-"}},
      // Half of 2 MiB at 1024 bytes per second: 1024 seconds to go.
      {{50, 1024, 2097152, 1048576},
       {"f.zip", "50.0%", "1.0Mbytes", "2.0Mbytes", "1.0kbytes/s", "00:17:04"}},
      // Unknown size: the absolute value of -downloaded/speed.
      {{0, 100, 0, 6000}, {"f.zip", "0.0%", "5.9kbytes", "0bytes", "100bytes/s", "00:01:00"}},
      // Speed and time rounded to the nearest integer, ties to even.
      {{42.5f, 2.5f, 10, 5}, {"f.zip", "42.5%", "5bytes", "10bytes", "2bytes/s", "00:00:02"}},
      {{99.96f, 3.5f, 1000, 993},
       {"f.zip", "100.0%", "993bytes", "1.0kbytes", "4bytes/s", "00:00:02"}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DownloadRowTexts("RAM:f.zip", c.Figures), c.Expected) << c.Expected[ColProgress];
  }
}

TEST(DownloadColumnTitles, InOrder) {
  const std::array<std::string, kDownloadColumns> titles = {"Name",   "Progress", "Downloaded",
                                                            " Size ", "Speed",    "Time to go"};
  for (int i = 0; i < kDownloadColumns; ++i) {
    EXPECT_EQ(titles[i], DownloadColumnTitles[i]);
  }
}

} // namespace
} // namespace orvani
