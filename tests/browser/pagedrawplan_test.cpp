/*
 * Checks the pure layout arithmetic behind drawing the page view, without a window: which part of
 * the picture goes where, which strips remain to be filled, and how the server warning is split
 * into lines.
 */
#include "browser/pagedrawplan.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(PlanPictureDraw, ScrolledPictureLargerThanTheViewFillsNothing) {
  const TPictureDraw d = PlanPictureDraw({0, 0, 800, 600}, 100, 400, 1280, 4000);
  EXPECT_EQ(d.X, -100);
  EXPECT_EQ(d.Y, -400);
  // Source is in picture coordinates with exclusive ends: 100 + 800 = 900 and 400 + 600 = 1000.
  EXPECT_EQ(d.Source, (TRect{100, 400, 900, 1000}));
  EXPECT_TRUE(d.Fills.empty());
}

TEST(PlanPictureDraw, SmallPictureGetsStripsRightOfAndBelowIt) {
  const TPictureDraw d = PlanPictureDraw({10, 20, 810, 620}, 0, 0, 300, 200);
  EXPECT_EQ(d.X, 10);
  EXPECT_EQ(d.Y, 20);
  EXPECT_EQ(d.Source, (TRect{0, 0, 300, 200}));
  ASSERT_EQ(d.Fills.size(), 2u);
  EXPECT_EQ(d.Fills[0], (TRect{310, 20, 810, 620}));
  // Both strips reach the view's lower right corner, so they overlap there.
  EXPECT_EQ(d.Fills[1], (TRect{10, 220, 810, 620}));
}

TEST(PlanPictureDraw, ScrolledToTheEndOfAPictureShorterThanPositionPlusView) {
  // Scroll positions kept by a bar whose view grew: the picture ends inside the view.
  const TPictureDraw d = PlanPictureDraw({0, 0, 800, 600}, 0, 300, 800, 700);
  EXPECT_EQ(d.Source, (TRect{0, 300, 800, 700}));
  ASSERT_EQ(d.Fills.size(), 1u);
  // 700 - 300 leaves 400 rows of picture, so filling starts at 400.
  EXPECT_EQ(d.Fills[0], (TRect{0, 400, 800, 600}));
}

TEST(PlanPublicServerWarning, OneLineWhenItFitsTwoOtherwise) {
  // 7 pixels per byte: the whole warning is 69 * 7 = 483 pixels.
  const auto width = [](const std::string& t) { return static_cast<int32_t>(t.size() * 7); };
  const int32_t h = 13;
  const auto one = PlanPublicServerWarning({0, 0, 486, 300}, width, h);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (TTextLine{kPublicServerWarning, 2, 18}));

  // 483 + 2 is not less than 485: two lines.
  const auto two = PlanPublicServerWarning({5, 7, 490, 300}, width, h);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], (TTextLine{kPublicServerWarningLine1, 7, 25}));
  // Each line lies 13 + 5 = 18 below the last: 7 + 18 = 25, then 43.
  EXPECT_EQ(two[1], (TTextLine{kPublicServerWarningLine2, 7, 43}));

  EXPECT_EQ(PlanPublicServerWarning({0, 0, 400, 300}, width, h).size(), 2u);
}

} // namespace
} // namespace orvani
