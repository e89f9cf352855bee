// The entries of the main window's zoom choice and how a zoom text selects one. Zoom is a
// parameter of the page request: the server renders the page at that zoom.
#pragma once

#include <string>
#include <vector>

namespace orvani {

// "0.5", "0.6", ..., "1.3", then the larger steps of a desktop browser up to "2.5", in order.
const std::vector<std::string>& ZoomEntries();

// The entry selected after the window is built, before the stored zoom is applied ("0.8").
inline constexpr int kInitialZoomIndex = 3;
// The entry of the page's own size ("1.0"), chosen by Ctrl+0.
inline constexpr int kNormalZoomIndex = 5;

// The text of entry index; "1.0" when index lies outside the entries (nothing selected).
std::string ZoomTextAt(int index);

// The first entry equal to zoom byte for byte; current when none is (the selection stays).
int ZoomIndexFor(const std::string& zoom, int current);

// The entry steps entries away from current (Ctrl+plus: +1, Ctrl+minus: -1), held at the first
// and the last; from no selection (outside the entries) the steps count from "1.0".
int ZoomIndexStepped(int current, int steps);

} // namespace orvani
