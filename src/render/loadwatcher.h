// Whether a tab's main frame has finished loading, read from the DevTools events of its session.
// It holds no lock and talks to no browser: the tab feeds it events and asks it questions under
// its own lock, and tests feed it recorded event sequences.
//
// The frame is loading from a "Page.frameStartedLoading" until the next "Page.frameStoppedLoading"
// of the main frame. A script redirect or a window.open while a page loads starts the frame
// loading again before it has stopped, so starts and stops do not pair up: what counts is the
// last of them, never their numbers.
#pragma once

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
  bool StartedSinceAction() const { return startedSinceAction_; }
  // A load that started since the action began has stopped, and no other is running.
  bool LoadedSinceAction() const { return stoppedSinceAction_ && !loading_; }

private:
  std::string mainFrameId_;
  bool loading_ = false;
  bool startedSinceAction_ = false;
  bool stoppedSinceAction_ = false;
};

} // namespace orvani::render
