#include "browser/statustext.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(ShownStatusText, KeepsUpTo81BytesAndShortensLongerTextsToTheirLast81) {
  const std::string text81(81, 'a');
  EXPECT_EQ(ShownStatusText(text81), text81);

  std::string text82 = "B" + std::string(80, 'a') + "Z"; // 82 bytes
  EXPECT_EQ(ShownStatusText(text82), "..." + text82.substr(1));
  EXPECT_EQ(ShownStatusText(text82).size(), 84u);

  const std::string text200 = std::string(119, 'x') + std::string(81, 'y');
  EXPECT_EQ(ShownStatusText(text200), "..." + std::string(81, 'y'));
  EXPECT_EQ(ShownStatusText(""), "");
}

TEST(FormatElapsed, MinutesAndSecondsWithTwoDigitsAtLeast) {
  const struct {
    uint32_t ms;
    const char* shown;
  } cases[] = {
      {0, "00:00"},       {999, "00:00"},      {1000, "00:01"},
      {59999, "00:59"},   {65000, "01:05"},    {3600000, "60:00"},
      {5999999, "99:59"}, {6000000, "100:00"}, {4294967295u, "71582:47"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatElapsed(c.ms), c.shown) << c.ms;
  }
}

TEST(StatusWithElapsed, TextBlankAndTimeNeverShortened) {
  const std::string longText(120, 'L');
  EXPECT_EQ(StatusWithElapsed("Parse HTML", 65000), "Parse HTML 01:05");
  EXPECT_EQ(StatusWithElapsed(longText, 0), longText + " 00:00");
}

} // namespace
} // namespace orvani
