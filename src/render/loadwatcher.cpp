/*
 * Folds the main frame's start and stop events into flags that BeginAction partly resets.
 */
#include "render/loadwatcher.h"

namespace orvani::render {

bool TLoadWatcher::Event(const std::string& method, const TJson& params) {
  const bool started = method == "Page.frameStartedLoading";
  if ((!started && method != "Page.frameStoppedLoading") ||
      params.value("frameId", "") != mainFrameId_) {
    return false;
  }
  loading_ = started;
  if (started) {
    startedSinceAction_ = true;
  } else if (startedSinceAction_) {
    // A stop without a start since BeginAction ends an earlier load and is not counted.
    stoppedSinceAction_ = true;
  }
  return true;
}

void TLoadWatcher::BeginAction() {
  startedSinceAction_ = false;
  stoppedSinceAction_ = false;
}

} // namespace orvani::render
