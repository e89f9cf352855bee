/*
 * Walks a tab's history entry by entry in one direction and returns the id of the page where the
 * step count runs out.
 */
#include "render/tabhistory.h"

#include <cstdlib>
#include <string>

namespace orvani::render {

std::optional<int> HistoryStep(const TJson& history, int delta) {
  if (!history.contains("entries") || !history["entries"].is_array()) {
    return std::nullopt;
  }
  const TJson& entries = history["entries"];
  const long size = static_cast<long>(entries.size());
  const long step = delta < 0 ? -1 : 1;
  long at = history.value("currentIndex", 0L);
  for (int left = std::abs(delta); left > 0;) {
    at += step;
    if (at < 0 || at >= size) {
      return std::nullopt;
    }
    const std::string url = entries[at].value("url", "");
    if (url.starts_with("http://") || url.starts_with("https://")) {
      // With https, about:blank, https and index 2 current, delta -1 passes index 1 uncounted and
      // ends at 0.
      --left;
    }
  }
  return entries[at].value("id", 0);
}

} // namespace orvani::render
