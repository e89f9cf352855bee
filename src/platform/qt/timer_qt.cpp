// Timers of the GUI thread.
#include "platform/qt/timer_qt.h"

#include <algorithm>
#include <cstdint>

namespace orvani {

TTimer::TTimer(uint32_t intervalMs) {
  SetInterval(intervalMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (OnTimer)
      OnTimer(*this);
  });
}

void TTimer::SetInterval(uint32_t ms) {
  // QTimer keeps its interval as an int, so larger values are capped: 3000000000 ms becomes
  // 2147483647 ms instead of turning negative in the cast.
  timer_.setInterval(static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)));
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled)
    timer_.start();
  else
    timer_.stop();
}

} // namespace orvani
