// TTimer: a timer of the GUI thread with an interval, an enabled state and a tick handler, as the
// windows' status, pointer-rest and download timers use it.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>

namespace orvani {

class TTimer {
public:
  // A disabled timer with the given interval.
  explicit TTimer(uint32_t intervalMs = 1000);
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  uint32_t Interval() const { return static_cast<uint32_t>(timer_.interval()); }
  // A new interval; an enabled timer counts it from now.
  void SetInterval(uint32_t ms);

  bool Enabled() const { return timer_.isActive(); }
  // Enabling starts counting the interval from now (also when it was enabled already);
  // disabling drops a tick that is due.
  void SetEnabled(bool enabled);

  // Called in the GUI thread at every tick while enabled, with the timer as sender. The handler
  // may disable or enable the timer.
  std::function<void(TTimer& sender)> OnTimer;

private:
  QTimer timer_;
};

} // namespace orvani
