#include "render/loadwatcher.h"

namespace orvani::render {

bool TLoadWatcher::Event(const std::string& method, const TJson& params) {
  const bool started = method == "Page.frameStartedLoading";
  if ((!started && method != "Page.frameStoppedLoading") ||
      params.value("frameId", "") != mainFrameId_) {
    return false;
  }
  ++(started ? started_ : stopped_);
  return true;
}

void TLoadWatcher::BeginAction() {
  actionStarted_ = started_;
  actionStopped_ = stopped_;
}

} // namespace orvani::render
