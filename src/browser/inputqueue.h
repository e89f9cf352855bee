// TInputQueue: what the user does on the page while a page request runs, kept in order until the
// request ends, so that no key or click is lost and only one page request is ever in flight.
// Consecutive typed text is joined into one text request.
#pragma once

#include <deque>
#include <optional>

#include "browser/pageask.h"

namespace orvani {

class TInputQueue {
public:
  // Appends ask; text that follows text is added to it.
  void Push(const TPageAsk& ask);
  // The oldest input, taken out; nothing when the queue is empty.
  std::optional<TPageAsk> Take();
  void Clear() { asks_.clear(); }
  bool Empty() const { return asks_.empty(); }
  std::size_t Size() const { return asks_.size(); }

private:
  std::deque<TPageAsk> asks_;
};

} // namespace orvani
