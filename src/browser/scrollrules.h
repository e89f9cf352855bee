// The page view's scrollbar and wheel rules, apart from the widgets: when a scrollbar is shown,
// what its range becomes for a picture size, and what a wheel step does at a scroll position.
#pragma once

#include <cstdint>

namespace orvani {

// One scrollbar: the length of the whole content, the length that fits, the first visible pixel
// (0 <= Position <= Total - Visible) and whether the bar is shown.
struct TScrollbarState {
  int32_t Total = 0;
  int32_t Visible = 0;
  int32_t Position = 0;
  bool Shown = true;

  int32_t MaxPosition() const { return Total > Visible ? Total - Visible : 0; }
  bool operator==(const TScrollbarState&) const = default;
};

// Gives the bar a new total and visible length and keeps the position inside the new range, as
// the toolkit's scrollbar does.
void SetScrollbarRange(TScrollbarState& bar, int32_t total, int32_t visible);

// What the page view's scrollbars depend on besides the picture and view sizes.
struct TScrollSettings {
  bool AutoHideScroll = false;   // the setting "AutoHideScroll"
  bool DownloadBarShown = false; // the download bar is shown below the view
  int32_t DownloadBarHeight = 0;
};

// The vertical bar for a picture pageHeight pixels high in a view viewHeight pixels high. Nothing
// changes while the bar's total equals pageHeight and its visible length equals viewHeight.
// Otherwise: without AutoHideScroll the bar is shown; with it, only while the picture is taller
// than the view (taller than the view plus the download bar while that bar is shown), and a
// hidden bar goes back to position 0. Then total := max(pageHeight, viewHeight) and visible :=
// viewHeight. Returns whether anything was looked at (the condition above held).
bool UpdateVerticalScrollbar(TScrollbarState& bar, int32_t pageHeight, int32_t viewHeight,
                             const TScrollSettings& settings);

// The same for the horizontal bar; the download bar plays no part.
bool UpdateHorizontalScrollbar(TScrollbarState& bar, int32_t pageWidth, int32_t viewWidth,
                               const TScrollSettings& settings);

// Local scrolling moves this many pixels per wheel step.
inline constexpr int32_t kWheelStep = 50;

// What one wheel step does.
enum class TWheelAction {
  Scrolled, // the vertical bar moved to NewPosition
  PageDown, // ask the server for the next screen ("Fn"="Pd")
  PageUp,   // ask for the previous screen ("Fn"="Pu")
  Nothing,
};

struct TWheelResult {
  TWheelAction Action = TWheelAction::Nothing;
  int32_t NewPosition = 0;  // for Scrolled
  bool ScrollToTop = false; // for PageDown and PageUp: show the next picture from its top
  bool operator==(const TWheelResult&) const = default;
};

// A wheel step (up: away from the user) with the vertical bar as it stands. While the bar is
// shown and not at its end in the wheel's direction it scrolls by kWheelStep, at most to the end.
// Otherwise a page-down or page-up request is made, unless a request is running or the height
// mode is 2 (the picture is the whole page); ScrollToTop is set when the bar is shown.
TWheelResult WheelStep(const TScrollbarState& vertical, bool up, bool requestRunning,
                       int32_t heightMode);

} // namespace orvani
