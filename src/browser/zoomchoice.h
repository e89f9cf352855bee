// The entries of the main window's zoom choice and how a zoom text selects one. Zoom is a
// parameter of the page request: the server renders the page at that zoom.
#pragma once

#include <string>
#include <vector>

namespace orvani {

// "0.5", "0.6", ..., "1.3", in this order.
const std::vector<std::string>& ZoomEntries();

// The entry selected after the window is built, before the stored zoom is applied ("0.8").
inline constexpr int kInitialZoomIndex = 3;

// The text of entry index; "1.0" when index lies outside the entries (nothing selected).
std::string ZoomTextAt(int index);

// The first entry equal to zoom byte for byte; current when none is (the selection stays).
int ZoomIndexFor(const std::string& zoom, int current);

} // namespace orvani
