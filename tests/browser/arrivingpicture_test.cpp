// The band of an arriving picture that the view draws and updates: only rows decoded so far, only
// inside the view, at the place the picture will stand for the scroll positions.
#include "browser/arrivingpicture.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(ArrivingPicture, OnlyTheRowsReadyInsideTheViewAreDrawn) {
  const TRect view{0, 0, 100, 50};
  const TPictureDraw top = PlanPictureDraw(view, 0, 0, 80, 200);        // picture narrower
  const TPictureDraw scrolled = PlanPictureDraw(view, 10, 30, 80, 200); // scrolled in
  struct TCase {
    const TPictureDraw& Plan;
    int32_t Rows;
    TRect Source;
  };
  const TCase cases[] = {{top, 0, {0, 0, 80, 0}},          {top, 20, {0, 0, 80, 20}},
                         {top, 200, {0, 0, 80, 50}},       {scrolled, 20, {10, 30, 80, 30}},
                         {scrolled, 45, {10, 30, 80, 45}}, {scrolled, 500, {10, 30, 80, 80}}};
  for (const TCase& c : cases) {
    EXPECT_EQ(ArrivedSource(c.Plan, c.Rows), c.Source) << c.Rows << " rows";
  }
}

TEST(ArrivingPicture, NewRowsUpdateOnlyTheirBandOfTheView) {
  const TRect view{5, 7, 105, 57}; // the view's origin is not the target's
  const TPictureDraw scrolled = PlanPictureDraw(view, 10, 30, 80, 200);
  struct TCase {
    int32_t From, To;
    TRect Band;
  };
  const TCase cases[] = {{0, 20, {}},                // above the view
                         {20, 40, {5, 7, 75, 17}},   // its top part
                         {40, 60, {5, 17, 75, 37}},  // in the middle
                         {60, 200, {5, 37, 75, 57}}, // to the bottom and beyond
                         {100, 120, {}},             // below the view
                         {50, 50, {}}};              // nothing new
  for (const TCase& c : cases) {
    EXPECT_EQ(ArrivedViewBand(scrolled, c.From, c.To), c.Band) << c.From << " to " << c.To;
  }
}

} // namespace
} // namespace orvani
