/*
 * Queues page input first in, first out, merging typed text at the tail.
 */
#include "browser/inputqueue.h"

#include "protocol/wrpwire.h"

namespace orvani {

namespace {

bool IsText(const TPageAsk& ask) {
  return !ask.IsClick && ask.Name == wire::kTextField;
}

} // namespace

void TInputQueue::Push(const TPageAsk& ask) {
  // Only the last entry can grow, so "a", click, "b" stays three entries.
  if (IsText(ask) && !asks_.empty() && IsText(asks_.back()) && asks_.back().Url == ask.Url) {
    asks_.back().Value += ask.Value;
    return;
  }
  asks_.push_back(ask);
}

std::optional<TPageAsk> TInputQueue::Take() {
  if (asks_.empty()) {
    return std::nullopt;
  }
  // Moved out first, because pop_front destroys the element.
  TPageAsk next = std::move(asks_.front());
  asks_.pop_front();
  return next;
}

} // namespace orvani
