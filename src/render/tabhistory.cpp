#include "render/tabhistory.h"

namespace orvani::render {

std::optional<int> HistoryStep(const TJson& history, int delta) {
  if (!history.contains("entries") || !history["entries"].is_array()) {
    return std::nullopt;
  }
  const TJson& entries = history["entries"];
  const long target = history.value("currentIndex", 0L) + delta;
  if (target < 0 || target >= static_cast<long>(entries.size())) {
    return std::nullopt;
  }
  return entries[target].value("id", 0);
}

} // namespace orvani::render
