// The memory cap of a tab: the browser's renderer processes are watched, and one that holds more
// than the cap is ended, so that a page cannot take the server's memory. A tab whose renderer was
// ended this way learns it from the crash of its page; EndedNear tells the crash apart from
// others, so that the client can be told why.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace orvani::render {

// The renderers of the browser that runs on a profile drawer: processes of this user with
// "--type=renderer" and that "--user-data-dir" on their command line. (They are the browser's
// descendants too, forked by its zygote, but the command line names them in one pass over /proc.)
std::vector<pid_t> RenderersOf(const std::string& profileDrawer);
// A process's anonymous resident memory (its own heap, not the shared program), in bytes; 0
// when it cannot be read.
int64_t AnonymousResidentBytes(pid_t pid);

class TRendererMemoryCap {
public:
  // profileDrawer gives the running browser's profile drawer ("": none); capBytes 0 watches
  // nothing.
  TRendererMemoryCap(std::function<std::string()> profileDrawer, int64_t capBytes,
                     std::chrono::milliseconds period = std::chrono::milliseconds(200));
  ~TRendererMemoryCap();
  TRendererMemoryCap(const TRendererMemoryCap&) = delete;
  TRendererMemoryCap& operator=(const TRendererMemoryCap&) = delete;

  // One round: every renderer over the cap is ended (SIGKILL); their processes.
  std::vector<pid_t> Check();
  // Whether a renderer was ended within a few seconds before `crash`.
  bool EndedNear(std::chrono::steady_clock::time_point crash) const;
  int64_t CapBytes() const { return capBytes_; }

private:
  std::function<std::string()> profileDrawer_;
  const int64_t capBytes_;
  mutable std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::vector<std::chrono::steady_clock::time_point> ended_; // the last few
  std::thread watch_;
};

} // namespace orvani::render
