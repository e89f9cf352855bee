#include "render/requestwatch.h"

namespace orvani::render {

bool TRequestWatch::Event(const std::string& method, const TJson& params, TClock::time_point now) {
  const std::string id = params.value("requestId", "");
  if (method == "Network.requestWillBeSent") {
    const std::string type = params.value("type", "");
    if (id.empty() || type == "Document" || type == "EventSource" ||
        params.contains("redirectResponse")) {
      return false; // a redirect goes on under the id it started with
    }
    if (running_.size() < kMaxTracked) {
      running_.insert(id);
    }
    lastChange_ = now;
    startedSinceAction_ = true;
    return true;
  }
  if (method != "Network.loadingFinished" && method != "Network.loadingFailed") {
    return false;
  }
  if (running_.erase(id) == 0) {
    return false;
  }
  lastChange_ = now;
  ++changes_;
  return true;
}

void TRequestWatch::BeginAction(TClock::time_point now) {
  running_.clear();
  lastChange_ = now;
  startedSinceAction_ = false;
}

bool TRequestWatch::QuietFor(TClock::duration span, TClock::time_point now) const {
  return running_.empty() && now - lastChange_ >= span;
}

} // namespace orvani::render
