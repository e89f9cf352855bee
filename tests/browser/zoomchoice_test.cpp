#include "browser/zoomchoice.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(ZoomChoice, EntriesInOrderWithTheInitialOne) {
  EXPECT_EQ(ZoomEntries(),
            (std::vector<std::string>{"0.5", "0.6", "0.7", "0.8", "0.9", "1.0", "1.1", "1.2", "1.3",
                                      "1.5", "1.75", "2.0", "2.5"}));
  EXPECT_EQ(ZoomTextAt(kInitialZoomIndex), "0.8");
  EXPECT_EQ(ZoomTextAt(kNormalZoomIndex), "1.0");
}

TEST(ZoomChoice, TextOfAnIndexOutsideTheEntriesIsOnePointZero) {
  EXPECT_EQ(ZoomTextAt(0), "0.5");
  EXPECT_EQ(ZoomTextAt(12), "2.5");
  EXPECT_EQ(ZoomTextAt(-1), "1.0");
  EXPECT_EQ(ZoomTextAt(13), "1.0");
}

TEST(ZoomChoice, OnlyAnExactTextSelects) {
  EXPECT_EQ(ZoomIndexFor("1.2", 3), 7);
  EXPECT_EQ(ZoomIndexFor("1", 3), 3); // the stored default matches no entry
  EXPECT_EQ(ZoomIndexFor("1.20", 3), 3);
  EXPECT_EQ(ZoomIndexFor(" 1.2", 5), 5);
  EXPECT_EQ(ZoomIndexFor("", 3), 3);
}

TEST(ZoomChoice, StepsStopAtBothEndsAndStartFromOneWithoutSelection) {
  struct Case {
    int current, steps, expected;
  };
  const Case cases[] = {
      {3, 1, 4},   {3, -1, 2}, {8, 1, 9}, // past "1.3" to the larger steps
      {12, 1, 12}, {0, -1, 0}, {0, -5, 0}, {-1, 1, 6}, {13, -1, 4}, {-1, 0, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomIndexStepped(c.current, c.steps), c.expected) << c.current << " " << c.steps;
  }
}

} // namespace
} // namespace orvani
