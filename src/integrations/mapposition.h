// The map position in a Google Maps or OpenStreetMap page URL, as the "goto" command of the map
// viewer takes it.
#pragma once

#include "platform/net/services.h"

#include <optional>
#include <string>

namespace orvani {

struct TMapPosition {
  std::string Latitude;
  std::string Longitude;
  std::string Zoom; // may be empty
};

// Reads the position from the URL as it stands (not lower-cased). OpenStreetMap: "#map=" zoom /
// latitude / longitude. Google Maps: after "@", up to the first "z", latitude, longitude, zoom
// separated by ","; a whole zoom n above 0 is taken as n - 1 (Google's zoom runs one step
// further), any other zoom leaves it as it was. Google's values win when both forms match.
// Nothing when no latitude was found.
std::optional<TMapPosition> MapPositionOf(const std::string& url, const TServices& services);

// "goto " + latitude + " " + longitude + " " + zoom; an empty zoom leaves a trailing blank.
std::string MapGotoCommand(const TMapPosition& position);

} // namespace orvani
