// The parts of the view drawn again after a picture built on the one on screen: its changed
// rectangles where they fall in the view, for the scroll positions; the whole view when anything
// of the view's stand moved.
#include "browser/changedparts.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(ChangedParts, OnlyTheChangedRectanglesInsideTheViewAreDrawn) {
  const TViewStand top{300, 400, 100, 50, 0, 0};
  const TViewStand scrolled{300, 400, 100, 50, 20, 100};
  const TViewStand small{60, 40, 100, 50, 0, 0}; // a page smaller than the view
  struct TCase {
    const TViewStand& Stand;
    std::vector<TDeltaRect> Changed;
    std::vector<TRect> Parts;
  };
  const TCase cases[] = {
      {top, {}, {}}, // unchanged: nothing
      {top, {{10, 5, 8, 6}}, {{10, 5, 18, 11}}},
      {top, {{10, 5, 8, 6}, {0, 200, 300, 20}}, {{10, 5, 18, 11}}}, // one below the view
      {top, {{90, 45, 30, 30}}, {{90, 45, 100, 50}}},               // cut at the view's edge
      {scrolled, {{30, 110, 5, 5}}, {{10, 10, 15, 15}}},            // moved by the scroll
      {scrolled, {{0, 90, 40, 20}}, {{0, 0, 20, 10}}},              // cut at the scrolled top
      {scrolled, {{0, 0, 300, 20}}, {}},                            // above the view
      {small, {{50, 30, 10, 10}}, {{50, 30, 60, 40}}},
  };
  for (const TCase& c : cases) {
    const auto parts = ChangedViewParts(c.Changed, c.Stand, c.Stand);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(*parts, c.Parts) << c.Changed.size() << " rectangles, scroll " << c.Stand.ScrollY;
  }
}

TEST(ChangedParts, TheWholeViewIsDrawnWhenTheViewOrThePageMoved) {
  const TViewStand before{300, 400, 100, 50, 20, 100};
  const std::vector<TDeltaRect> changed{{30, 110, 5, 5}};
  for (TViewStand after :
       {TViewStand{301, 400, 100, 50, 20, 100}, TViewStand{300, 401, 100, 50, 20, 100},
        TViewStand{300, 400, 99, 50, 20, 100}, TViewStand{300, 400, 100, 51, 20, 100},
        TViewStand{300, 400, 100, 50, 21, 100}, TViewStand{300, 400, 100, 50, 20, 0}}) {
    EXPECT_FALSE(ChangedViewParts(changed, before, after).has_value())
        << after.PageWidth << "x" << after.PageHeight << " in " << after.ViewWidth << "x"
        << after.ViewHeight << " at " << after.ScrollX << "," << after.ScrollY;
  }
}

} // namespace
} // namespace orvani
