// The cache of link areas of the page shown: every link the server reported under the pointer,
// with the rectangle it covers, so that later pointer moves inside a known area need no lookup.
#pragma once

#include <string>
#include <vector>

#include "protocol/geometry.h"

namespace orvani {

// A link area of the current page: the absolute link and the rectangle it covers, in picture
// pixels (a point is inside when Left <= x < Right and Top <= y < Bottom).
struct TPosLink {
  std::string Link;
  TRect Area;
};
using TPosLinks = std::vector<TPosLink>;

// The link of the first entry, in array order, whose area contains point; empty when none does.
// Entries are appended as the server reports them, so an older area wins over a newer one that
// overlaps it.
std::string FindPosLink(const TPosLinks& links, TPoint point);

} // namespace orvani
