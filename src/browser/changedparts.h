// Which parts of the page view a page taken over needs drawn again. A picture built on the one on
// screen (a delta, or an unchanged answer) differs from it only in its changed rectangles: while
// the view shows the page at the same size and scroll position, those rectangles where they fall
// in the view are all that needs drawing (none for an unchanged picture).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/geometry.h"
#include "protocol/picturedelta.h"

namespace orvani {

// How the page view shows its page: the page's size in picture pixels, the view's size in device
// pixels and the scroll positions.
struct TViewStand {
  int32_t PageWidth = 0;
  int32_t PageHeight = 0;
  int32_t ViewWidth = 0;
  int32_t ViewHeight = 0;
  int32_t ScrollX = 0;
  int32_t ScrollY = 0;
  bool operator==(const TViewStand&) const = default;
};

// The view rectangles to draw again when the new picture differs from the one on screen only in
// changed (picture pixels), the view stood as before and stands as after; the parts outside the
// view are left out. nullopt: the whole view (the view or the page moved or changed size).
std::optional<std::vector<TRect>> ChangedViewParts(const std::vector<TDeltaRect>& changed,
                                                   const TViewStand& before,
                                                   const TViewStand& after);

} // namespace orvani
