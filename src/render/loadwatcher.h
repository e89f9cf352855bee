// Whether a tab's main frame has finished loading, read from the DevTools events of its session.
// It holds no lock and talks to no browser: the tab feeds it events and asks it questions under
// its own lock, and tests feed it recorded event sequences.
#pragma once

#include <cstdint>
#include <string>

#include "render/devtoolsconnection.h"

namespace orvani::render {

class TLoadWatcher {
public:
  TLoadWatcher() = default;
  explicit TLoadWatcher(std::string mainFrameId) : mainFrameId_(std::move(mainFrameId)) {}

  // Takes one event of the session; true when it was one of the main frame's loading events.
  bool Event(const std::string& method, const TJson& params);

  // An action (a navigation, a click, a key) begins: what loaded before it no longer counts.
  void BeginAction();
  // The main frame has started loading since the action began.
  bool StartedSinceAction() const { return started_ > actionStarted_; }
  // A load has stopped since the action began, and as many have stopped as started.
  bool LoadedSinceAction() const { return stopped_ > actionStopped_ && stopped_ >= started_; }

private:
  std::string mainFrameId_;
  uint64_t started_ = 0;
  uint64_t stopped_ = 0;
  uint64_t actionStarted_ = 0; // the two counts when the last action began
  uint64_t actionStopped_ = 0;
};

} // namespace orvani::render
