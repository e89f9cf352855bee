#include "browser/scrollrules.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TScrollbarState Bar(int32_t total, int32_t visible, int32_t position, bool shown = true) {
  TScrollbarState bar;
  bar.Total = total;
  bar.Visible = visible;
  bar.Position = position;
  bar.Shown = shown;
  return bar;
}

TEST(SetScrollbarRange, KeepsThePositionInsideTheNewRange) {
  TScrollbarState bar = Bar(2000, 500, 1400);
  SetScrollbarRange(bar, 1000, 500);
  EXPECT_EQ(bar, Bar(1000, 500, 500));
  SetScrollbarRange(bar, 400, 500);
  EXPECT_EQ(bar.Position, 0);
}

struct TVerticalCase {
  const char* name;
  int32_t pageHeight;
  int32_t viewHeight;
  TScrollSettings settings;
  bool shown;
};

TEST(UpdateVerticalScrollbar, WhenTheBarIsShown) {
  const TVerticalCase cases[] = {
      {"always shown without auto-hide", 100, 500, {false, false, 0}, true},
      {"always shown without auto-hide, bar shown", 100, 500, {false, true, 40}, true},
      {"picture smaller than the view", 300, 500, {true, false, 0}, false},
      {"picture exactly as tall as the view", 500, 500, {true, false, 0}, false},
      {"one pixel taller", 501, 500, {true, false, 0}, true},
      {"download bar: up to view plus bar hides", 540, 500, {true, true, 40}, false},
      {"download bar: one more pixel shows", 541, 500, {true, true, 40}, true},
      {"bar hidden: view height alone counts", 541, 500, {true, false, 40}, true},
  };
  for (const auto& c : cases) {
    TScrollbarState bar = Bar(0, 0, 0, !c.shown);
    ASSERT_TRUE(UpdateVerticalScrollbar(bar, c.pageHeight, c.viewHeight, c.settings)) << c.name;
    EXPECT_EQ(bar.Shown, c.shown) << c.name;
    EXPECT_EQ(bar.Total, std::max(c.pageHeight, c.viewHeight)) << c.name;
    EXPECT_EQ(bar.Visible, c.viewHeight) << c.name;
  }
}

TEST(UpdateVerticalScrollbar, HiddenBarGoesBackToTheTopAndAnUnchangedSizeChangesNothing) {
  TScrollbarState bar = Bar(2000, 500, 700);
  ASSERT_TRUE(UpdateVerticalScrollbar(bar, 400, 500, {true, false, 0}));
  EXPECT_EQ(bar, Bar(500, 500, 0, false));

  // Same total and visible: nothing is looked at, not even a changed setting.
  TScrollbarState steady = Bar(2000, 500, 700);
  EXPECT_FALSE(UpdateVerticalScrollbar(steady, 2000, 500, {true, false, 0}));
  EXPECT_EQ(steady, Bar(2000, 500, 700));

  // A shorter picture keeps the position inside the new range.
  TScrollbarState shorter = Bar(2000, 500, 1500);
  ASSERT_TRUE(UpdateVerticalScrollbar(shorter, 1200, 500, {false, false, 0}));
  EXPECT_EQ(shorter, Bar(1200, 500, 700));
}

TEST(UpdateHorizontalScrollbar, AutoHideAndTheDownloadBarPlaysNoPart) {
  TScrollbarState bar = Bar(0, 0, 0);
  ASSERT_TRUE(UpdateHorizontalScrollbar(bar, 600, 600, {true, true, 40}));
  EXPECT_EQ(bar, Bar(600, 600, 0, false));

  bar = Bar(1000, 600, 300);
  ASSERT_TRUE(UpdateHorizontalScrollbar(bar, 800, 600, {true, false, 0}));
  EXPECT_EQ(bar, Bar(800, 600, 200, true));

  bar = Bar(1000, 600, 300, false);
  ASSERT_TRUE(UpdateHorizontalScrollbar(bar, 100, 600, {false, false, 0}));
  EXPECT_EQ(bar, Bar(600, 600, 0, true));
}

TEST(WheelStep, DownScrollsTheLast30PixelsThenAsksForThePageBelow) {
  TScrollbarState bar = Bar(2000, 500, 1470); // 30 pixels before the end
  TWheelResult r = WheelStep(bar, false, false, 0);
  EXPECT_EQ(r, (TWheelResult{TWheelAction::Scrolled, 1500, false}));
  bar.Position = r.NewPosition;
  EXPECT_EQ(WheelStep(bar, false, false, 0), (TWheelResult{TWheelAction::PageDown, 0, true}));
}

TEST(WheelStep, UpFromTwentyGoesToTheTopThenAsksForThePageAbove) {
  TScrollbarState bar = Bar(2000, 500, 20);
  TWheelResult r = WheelStep(bar, true, false, 0);
  EXPECT_EQ(r, (TWheelResult{TWheelAction::Scrolled, 0, false}));
  bar.Position = r.NewPosition;
  EXPECT_EQ(WheelStep(bar, true, false, 0), (TWheelResult{TWheelAction::PageUp, 0, true}));
  EXPECT_EQ(WheelStep(Bar(2000, 500, 300), true, false, 0).NewPosition, 250);
}

TEST(WheelStep, NoRequestWhileLoadingOrWithTheWholePageButLocalScrollingGoesOn) {
  EXPECT_EQ(WheelStep(Bar(2000, 500, 100), false, true, 2).Action, TWheelAction::Scrolled);
  for (int32_t heightMode : {0, 1, 2, 3}) {
    const bool requests = heightMode != 2;
    for (bool up : {false, true}) {
      const TScrollbarState atEnd = up ? Bar(2000, 500, 0) : Bar(2000, 500, 1500);
      EXPECT_EQ(WheelStep(atEnd, up, true, heightMode).Action, TWheelAction::Nothing);
      const TWheelAction expected = !requests ? TWheelAction::Nothing
                                    : up      ? TWheelAction::PageUp
                                              : TWheelAction::PageDown;
      EXPECT_EQ(WheelStep(atEnd, up, false, heightMode).Action, expected) << heightMode;
    }
  }
}

TEST(WheelStep, HiddenBarAsksAtOnceWithoutScrollToTop) {
  const TScrollbarState hidden = Bar(500, 500, 0, false);
  EXPECT_EQ(WheelStep(hidden, false, false, 0), (TWheelResult{TWheelAction::PageDown, 0, false}));
  EXPECT_EQ(WheelStep(hidden, true, false, 1), (TWheelResult{TWheelAction::PageUp, 0, false}));
}

} // namespace
} // namespace orvani
