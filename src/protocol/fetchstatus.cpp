/*
 * Keeps the latest percent and text as a pair behind one mutex, so a reader gets both from the
 * same write.
 */
#include "protocol/fetchstatus.h"

#include <mutex>
#include <utility>

namespace orvani {

std::atomic<uint32_t> ThreadStartTime{0};

namespace {

std::mutex StatusLock;
int32_t StatusPercent = 0;
std::string StatusText;
std::function<void(int32_t, const std::string&)> StatusListener;

} // namespace

void SetStatus(int32_t percent, const std::string& text) {
  std::lock_guard<std::mutex> lock(StatusLock);
  StatusPercent = percent;
  StatusText = text;
  // Runs with StatusLock held. The mutex is not recursive, so a listener that called
  // SetStatusListener to replace itself would deadlock too.
  if (StatusListener) {
    StatusListener(percent, text);
  }
}

void SetStatusListener(std::function<void(int32_t percent, const std::string& text)> listener) {
  std::lock_guard<std::mutex> lock(StatusLock);
  StatusListener = std::move(listener);
}

void GetStatus(int32_t& percent, std::string& text) {
  std::lock_guard<std::mutex> lock(StatusLock);
  percent = StatusPercent;
  text = StatusText;
}

} // namespace orvani
