/*
 * Answers a pointer position from the cached areas by a linear scan.
 */
#include "browser/poslinks.h"

namespace orvani {

std::string FindPosLink(const TPosLinks& links, TPoint point) {
  for (const TPosLink& entry : links) {
    if (entry.Area.Contains(point)) {
      return entry.Link;
    }
  }
  return {};
}

} // namespace orvani
