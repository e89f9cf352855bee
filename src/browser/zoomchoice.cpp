#include "browser/zoomchoice.h"

#include <algorithm>

namespace orvani {

const std::vector<std::string>& ZoomEntries() {
  static const std::vector<std::string> entries = {"0.5", "0.6", "0.7", "0.8",  "0.9", "1.0", "1.1",
                                                   "1.2", "1.3", "1.5", "1.75", "2.0", "2.5"};
  return entries;
}

std::string ZoomTextAt(int index) {
  const auto& entries = ZoomEntries();
  // A combo box without a selection reports -1, which ends here.
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) {
    return "1.0";
  }
  return entries[static_cast<size_t>(index)];
}

int ZoomIndexFor(const std::string& zoom, int current) {
  const auto& entries = ZoomEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    // Texts are compared, not numbers: "1" does not select "1.0".
    if (entries[i] == zoom) {
      return static_cast<int>(i);
    }
  }
  return current;
}

int ZoomIndexStepped(int current, int steps) {
  const int count = static_cast<int>(ZoomEntries().size());
  const int from = current < 0 || current >= count ? kNormalZoomIndex : current;
  return std::clamp(from + steps, 0, count - 1);
}

} // namespace orvani
