/*
 * Clips changed picture rectangles to the part of the page in view and moves them into view
 * coordinates, provided the view stands as before.
 */
#include "browser/changedparts.h"

#include <algorithm>

#include "browser/pagedrawplan.h"

namespace orvani {

std::optional<std::vector<TRect>> ChangedViewParts(const std::vector<TDeltaRect>& changed,
                                                   const TViewStand& before,
                                                   const TViewStand& after) {
  if (!(before == after)) {
    return std::nullopt;
  }
  const TPictureDraw plan =
      PlanPictureDraw({0, 0, after.ViewWidth, after.ViewHeight}, after.ScrollX, after.ScrollY,
                      after.PageWidth, after.PageHeight);
  std::vector<TRect> parts;
  for (const TDeltaRect& r : changed) {
    // With Source from 100 to 500 across and plan.X -100, a rectangle from 50 to 150 becomes 0 to
    // 50.
    const TRect part{std::max(r.X, plan.Source.Left) + plan.X,
                     std::max(r.Y, plan.Source.Top) + plan.Y,
                     std::min(r.X + r.Width, plan.Source.Right) + plan.X,
                     std::min(r.Y + r.Height, plan.Source.Bottom) + plan.Y};
    // A rectangle outside the source ends up with equal or crossed edges.
    if (part.Left < part.Right && part.Top < part.Bottom) {
      parts.push_back(part);
    }
  }
  return parts;
}

} // namespace orvani
