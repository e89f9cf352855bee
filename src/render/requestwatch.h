// The page's own requests after an action: whether the scripts of a page that has loaded are
// still fetching what they show (a search page filling in its results, a page drawing data it
// asks for after its load event). Fed the tab's DevTools network events under the tab's lock;
// tests feed it event sequences with times of their own.
//
// Only requests started since the action began count, so that a connection a page keeps open
// (a long poll, a stream) delays the picture of the load that opened it, never later ones.
// Navigations (the load watcher waits for those, and a download is one) and event streams,
// which never end, are not counted.
#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

#include "render/devtoolsconnection.h"

namespace orvani::render {

class TRequestWatch {
public:
  using TClock = std::chrono::steady_clock;

  // Takes one event of the session at time now; true when a counted request started or ended.
  bool Event(const std::string& method, const TJson& params, TClock::time_point now);

  // An action begins: requests running until now no longer count.
  void BeginAction(TClock::time_point now);

  // No counted request runs and none started or ended within `span` before now.
  bool QuietFor(TClock::duration span, TClock::time_point now) const;
  // When the quiet of QuietFor(span) is reached at the earliest, if nothing changes meanwhile.
  TClock::time_point QuietAt(TClock::duration span) const { return lastChange_ + span; }
  // How many starts and ends of counted requests it has seen in all.
  uint64_t Changes() const { return changes_; }
  // Whether a counted request has started since the action began.
  bool StartedSinceAction() const { return startedSinceAction_; }

private:
  // Running requests kept apart at most; the ones beyond are not waited for.
  static constexpr size_t kMaxTracked = 512;

  std::set<std::string> running_;
  TClock::time_point lastChange_{};
  uint64_t changes_ = 0;
  bool startedSinceAction_ = false;
};

} // namespace orvani::render
