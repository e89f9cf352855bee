#include "browser/zoomchoice.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(ZoomChoice, EntriesInOrderWithTheInitialOne) {
  EXPECT_EQ(ZoomEntries(), (std::vector<std::string>{"0.5", "0.6", "0.7", "0.8", "0.9", "1.0",
                                                     "1.1", "1.2", "1.3"}));
  EXPECT_EQ(ZoomTextAt(kInitialZoomIndex), "0.8");
}

TEST(ZoomChoice, TextOfAnIndexOutsideTheEntriesIsOnePointZero) {
  EXPECT_EQ(ZoomTextAt(0), "0.5");
  EXPECT_EQ(ZoomTextAt(8), "1.3");
  EXPECT_EQ(ZoomTextAt(-1), "1.0");
  EXPECT_EQ(ZoomTextAt(9), "1.0");
}

TEST(ZoomChoice, OnlyAnExactTextSelects) {
  EXPECT_EQ(ZoomIndexFor("1.2", 3), 7);
  EXPECT_EQ(ZoomIndexFor("1", 3), 3); // the stored default matches no entry
  EXPECT_EQ(ZoomIndexFor("1.20", 3), 3);
  EXPECT_EQ(ZoomIndexFor(" 1.2", 5), 5);
  EXPECT_EQ(ZoomIndexFor("", 3), 3);
}

} // namespace
} // namespace orvani
