// What the page view draws, apart from the toolkit: where the page picture lands for the scroll
// positions, which strips beside and below it are filled with the background pen, and how the
// public-server warning of the empty view is laid out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/geometry.h"

namespace orvani {

// The pens of the page view: 0 background (margins beside a small picture), 1 text, 2 the empty
// view.
enum TPen : int { kPenBackground = 0, kPenText = 1, kPenEmptyView = 2 };

struct TPictureDraw {
  // Where picture pixel (0, 0) lands, in view coordinates.
  int32_t X = 0;
  int32_t Y = 0;
  // The part of the picture that lies inside the view, in picture pixels (empty when none does).
  TRect Source;
  // Strips of the view not covered by the picture, filled with pen 0.
  std::vector<TRect> Fills;
};

// The view rectangle view (its left and top are the view's origin in the target), the scroll
// positions hx and vy, and the picture size. Picture pixel (hx, vy) lands at the view's top-left
// corner; a strip right of the picture spans the view's height, one below it the view's width.
TPictureDraw PlanPictureDraw(const TRect& view, int32_t hx, int32_t vy, int32_t pictureWidth,
                             int32_t pictureHeight);

// The warning of the empty view while the server comes from the distributor.
inline constexpr const char* kPublicServerWarning =
    "We advice users not to login as this version is using a Public Server";
inline constexpr const char* kPublicServerWarningLine1 = "We advice users not to login";
inline constexpr const char* kPublicServerWarningLine2 = "as this version is using a Public Server";

struct TTextLine {
  std::string Text;
  int32_t X = 0; // start of the baseline
  int32_t Y = 0;
  bool operator==(const TTextLine&) const = default;
};

// One line at (left + 2, top + h + 5) when its width plus 2 is less than the view's width, else
// the two lines at (left + 2, top + h + 5) and (left + 2, top + 2 * (h + 5)); textWidth measures
// a text in the view's font and fontHeight is that font's height.
std::vector<TTextLine>
PlanPublicServerWarning(const TRect& view,
                        const std::function<int32_t(const std::string&)>& textWidth,
                        int32_t fontHeight);

} // namespace orvani
