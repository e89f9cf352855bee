/*
 * Formats status texts from plain values, with StatusWithElapsed building on FormatElapsed.
 */
#include "browser/statustext.h"

#include <cstdio>

namespace orvani {

namespace {
constexpr size_t kShownWhole = 81; // longest status text shown without shortening
}

std::string ShownStatusText(const std::string& text) {
  if (text.size() <= kShownWhole) {
    return text;
  }
  // The end is kept: 100 bytes become 84, three dots and the last 81.
  return "..." + text.substr(text.size() - kShownWhole);
}

std::string FormatElapsed(uint32_t elapsedMs) {
  const uint32_t seconds = elapsedMs / 1000;
  // The largest input, 4294967295 ms, gives "71582:47", which fits easily.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02u:%02u", static_cast<unsigned>(seconds / 60),
                static_cast<unsigned>(seconds % 60));
  return buffer;
}

std::string StatusWithElapsed(const std::string& statusText, uint32_t elapsedMs) {
  return statusText + " " + FormatElapsed(elapsedMs);
}

} // namespace orvani
