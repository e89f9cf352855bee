/*
 * Cuts a map position out of a page URL as text and joins it into a "goto" command. MapPositionOf
 * fills one TMapPosition from either URL form; the numbers stay strings, and only a Google zoom is
 * parsed.
 */
#include "integrations/mapposition.h"

#include <charconv>
#include <vector>

namespace orvani {

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The pieces of text between separators, empty pieces dropped.
std::vector<std::string> Pieces(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos)
      end = text.size();
    if (end > start)
      pieces.push_back(text.substr(start, end - start));
    // A separator at the very end moves start past the size, which ends the loop; "15//52.5/"
    // gives "15" and "52.5".
    start = end + 1;
  }
  return pieces;
}

// The whole text as a decimal integer.
std::optional<int> WholeNumber(const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses text with a tail, so "15.5" is no whole number although from_chars reads
  // 15.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

} // namespace

std::optional<TMapPosition> MapPositionOf(const std::string& url, const TServices& services) {
  TMapPosition position;
  const std::string osmMark = "#map=";
  if (Contains(url, services.OpenStreetMapHostText) && Contains(url, osmMark)) {
    const auto pieces = Pieces(url.substr(url.find(osmMark) + osmMark.size()), '/');
    if (pieces.size() == 3) {
      position.Zoom = pieces[0];
      position.Latitude = pieces[1];
      position.Longitude = pieces[2];
    }
  }
  // Runs after the OpenStreetMap part and overwrites its values. "@52.5,13.4,15z" gives 52.5, 13.4
  // and zoom 14, while "15.5z" sets the coordinates but leaves Zoom alone.
  if (Contains(url, services.GoogleHostText) && Contains(url, "/maps/") && Contains(url, "@")) {
    const std::string after = url.substr(url.find('@') + 1);
    const size_t z = after.find('z');
    if (z != std::string::npos) {
      const auto pieces = Pieces(after.substr(0, z), ',');
      if (pieces.size() == 3) {
        position.Latitude = pieces[0];
        position.Longitude = pieces[1];
        const std::optional<int> zoom = WholeNumber(pieces[2]);
        if (zoom && *zoom > 0)
          position.Zoom = std::to_string(*zoom - 1);
      }
    }
  }
  if (position.Latitude.empty())
    return std::nullopt;
  return position;
}

std::string MapGotoCommand(const TMapPosition& position) {
  return "goto " + position.Latitude + " " + position.Longitude + " " + position.Zoom;
}

} // namespace orvani
