/*
 * Pure layout arithmetic: nothing is painted here, the caller gets rectangles and text lines to
 * draw. The picture plan clips its source in picture pixels but places the picture and the filled
 * strips in view coordinates, and the warning plan chooses its layout from a measured width.
 */
#include "browser/pagedrawplan.h"

#include <algorithm>

namespace orvani {

TPictureDraw PlanPictureDraw(const TRect& view, int32_t hx, int32_t vy, int32_t pictureWidth,
                             int32_t pictureHeight) {
  TPictureDraw draw;
  draw.X = view.Left - hx;
  draw.Y = view.Top - vy;
  const int32_t viewWidth = view.Right - view.Left;
  const int32_t viewHeight = view.Bottom - view.Top;
  // Only the part of the picture inside the view is drawn.
  draw.Source.Left = std::clamp(hx, 0, pictureWidth);
  draw.Source.Top = std::clamp(vy, 0, pictureHeight);
  // The clamped Left is the lower bound, so a picture scrolled out of sight gives an empty range,
  // not a reversed one: hx 500, view width 200 and picture width 300 give Left 300 and Right 300.
  draw.Source.Right = std::clamp(int32_t(int64_t{hx} + viewWidth), draw.Source.Left, pictureWidth);
  draw.Source.Bottom =
      std::clamp(int32_t(int64_t{vy} + viewHeight), draw.Source.Top, pictureHeight);

  const int32_t pictureRight = draw.X + pictureWidth;
  const int32_t pictureBottom = draw.Y + pictureHeight;
  if (view.Right > pictureRight) {
    draw.Fills.push_back({pictureRight, view.Top, view.Right, view.Bottom});
  }
  if (view.Bottom > pictureBottom) {
    draw.Fills.push_back({view.Left, pictureBottom, view.Right, view.Bottom});
  }
  return draw;
}

std::vector<TTextLine>
PlanPublicServerWarning(const TRect& view,
                        const std::function<int32_t(const std::string&)>& textWidth,
                        int32_t fontHeight) {
  const int32_t viewWidth = view.Right - view.Left;
  const int32_t x = view.Left + 2;
  const int32_t firstBaseline = view.Top + fontHeight + 5;
  if (textWidth(kPublicServerWarning) + 2 < viewWidth) {
    return {{kPublicServerWarning, x, firstBaseline}};
  }
  return {{kPublicServerWarningLine1, x, firstBaseline},
          {kPublicServerWarningLine2, x, view.Top + 2 * (fontHeight + 5)}};
}

} // namespace orvani
