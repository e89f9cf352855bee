/*
 * Works out scrollbar and wheel results on plain values, without touching a widget. The two update
 * functions decide visibility first and then go through SetScrollbarRange, which clamps the
 * position; WheelStep only reports the step for its caller to carry out.
 */
#include "browser/scrollrules.h"

#include <algorithm>

namespace orvani {

namespace {
constexpr int32_t kFullPageHeightMode = 2;
}

void SetScrollbarRange(TScrollbarState& bar, int32_t total, int32_t visible) {
  bar.Total = std::max<int32_t>(total, 0);
  bar.Visible = std::max<int32_t>(visible, 0);
  // MaxPosition reads the two lengths just set: total 800 and visible 600 cut position 500 to 200.
  bar.Position = std::clamp(bar.Position, 0, bar.MaxPosition());
}

bool UpdateVerticalScrollbar(TScrollbarState& bar, int32_t pageHeight, int32_t viewHeight,
                             const TScrollSettings& settings) {
  // A page shorter than the view is stored with the view's height as total, so this test fails for
  // it and the work is repeated on each call.
  if (bar.Total == pageHeight && bar.Visible == viewHeight) {
    return false;
  }
  if (!settings.AutoHideScroll) {
    bar.Shown = true;
  } else if (settings.DownloadBarShown) {
    // Widened so the sum cannot overflow. A page of 620 in a view of 600 with a bar of 30 stays
    // hidden, as 620 is below 630.
    bar.Shown = int64_t{pageHeight} > int64_t{viewHeight} + settings.DownloadBarHeight;
  } else {
    bar.Shown = pageHeight > viewHeight;
  }
  if (!bar.Shown) {
    bar.Position = 0;
  }
  SetScrollbarRange(bar, std::max(pageHeight, viewHeight), viewHeight);
  return true;
}

bool UpdateHorizontalScrollbar(TScrollbarState& bar, int32_t pageWidth, int32_t viewWidth,
                               const TScrollSettings& settings) {
  if (bar.Total == pageWidth && bar.Visible == viewWidth) {
    return false;
  }
  if (!settings.AutoHideScroll) {
    bar.Shown = true;
  } else {
    bar.Shown = pageWidth > viewWidth;
    if (!bar.Shown) {
      bar.Position = 0;
    }
  }
  SetScrollbarRange(bar, std::max(pageWidth, viewWidth), viewWidth);
  return true;
}

TWheelResult WheelStep(const TScrollbarState& vertical, bool up, bool requestRunning,
                       int32_t heightMode) {
  TWheelResult result;
  if (vertical.Shown) {
    const int32_t end = vertical.MaxPosition();
    if (!up && vertical.Position < end) {
      result.Action = TWheelAction::Scrolled;
      // From 380 with end 400 this gives 400, not 430.
      result.NewPosition = std::min(vertical.Position + kWheelStep, end);
      return result;
    }
    if (up && vertical.Position > 0) {
      result.Action = TWheelAction::Scrolled;
      result.NewPosition = std::max(vertical.Position - kWheelStep, 0);
      return result;
    }
  }
  if (requestRunning || heightMode == kFullPageHeightMode) {
    return result;
  }
  result.Action = up ? TWheelAction::PageUp : TWheelAction::PageDown;
  result.ScrollToTop = vertical.Shown;
  return result;
}

} // namespace orvani
