// The progress of the running page request: a percent and a text that the fetch thread writes and
// the main window's status timer reads, and the moment the request was started.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace orvani {

// Tick count (GetTickCount) at which the last page request was started; 0 = none yet.
extern std::atomic<uint32_t> ThreadStartTime;

// Write and read the status under StatusLock; callable from any thread.
void SetStatus(int32_t percent, const std::string& text);
void GetStatus(int32_t& percent, std::string& text);

// Called with every status written, in the writer's thread and under the lock (so it must not
// call SetStatus or GetStatus). Empty: none. Lets a test see every step of a request.
void SetStatusListener(std::function<void(int32_t percent, const std::string& text)> listener);

} // namespace orvani
