/*
 * Finds a browser's renderers through /proc, reads how much anonymous memory each one holds and
 * kills those above the cap. A watching thread runs Check() once a period until the destructor
 * stops it. Each round that killed something leaves its time in ended_, which EndedNear() compares
 * with the time of a page's crash. The mutex guards only those times and the stop flag, not the
 * scan.
 */
#include "render/renderermemory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace orvani::render {

namespace {

constexpr auto kCrashWindow = std::chrono::seconds(5);
// Counts rounds, not processes: Check() records one time however many renderers it ended.
constexpr size_t kEndedKept = 16;

// The whole of a /proc file, "" when it cannot be read. Plain reads: a process that ends while
// its file is read fails the read, which a file stream would raise as an exception.
std::string ReadProcFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return "";
  }
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // A read that fails midway drops what came before, so half a file is never judged.
  return n < 0 ? std::string() : text;
}

// Chromium rewrites its processes' titles: the arguments may be one blank-separated text.
bool IsRendererOf(const std::string& pid, const std::string& userDataDir) {
  std::string line = ReadProcFile("/proc/" + pid + "/cmdline");
  std::replace(line.begin(), line.end(), '\0', ' ');
  // Blanks at both ends let the searches below match whole arguments only: a drawer /tmp/a is not
  // found in the command line of one running on /tmp/ab.
  line = " " + line + " ";
  return line.find(" --type=renderer ") != std::string::npos &&
         line.find(" " + userDataDir + " ") != std::string::npos;
}

} // namespace

std::vector<pid_t> RenderersOf(const std::string& profileDrawer) {
  std::vector<pid_t> renderers;
  const std::string userDataDir = "--user-data-dir=" + profileDrawer;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    struct stat info {};
    // Only names made of digits are processes, which also keeps std::stol below from raising on
    // other entries.
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
        ::stat(entry.path().c_str(), &info) == 0 && info.st_uid == ::geteuid() &&
        IsRendererOf(name, userDataDir)) {
      renderers.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return renderers;
}

int64_t AnonymousResidentBytes(pid_t pid) {
  const std::string status = ReadProcFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("\nRssAnon:");
  if (at == std::string::npos) {
    return 0;
  }
  // The 9 skips the line break and "RssAnon:", and strtoll skips the blanks: 1234 kB gives 1234 *
  // 1024 = 1263616 bytes.
  return std::strtoll(status.c_str() + at + 9, nullptr, 10) * 1024; // "RssAnon:   1234 kB"
}

TRendererMemoryCap::TRendererMemoryCap(std::function<std::string()> profileDrawer, int64_t capBytes,
                                       std::chrono::milliseconds period)
    : profileDrawer_(std::move(profileDrawer)), capBytes_(capBytes) {
  if (capBytes_ <= 0) {
    return;
  }
  watch_ = std::thread([this, period] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_.wait_for(lock, period, [this] { return stopping_; })) {
      // Check() takes the mutex itself, so holding it here would deadlock. A stop requested
      // meanwhile is not lost, as wait_for tests stopping_ before it waits.
      lock.unlock();
      Check();
      lock.lock();
    }
  });
}

TRendererMemoryCap::~TRendererMemoryCap() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (watch_.joinable()) {
    watch_.join();
  }
}

std::vector<pid_t> TRendererMemoryCap::Check() {
  std::vector<pid_t> ended;
  const std::string drawer = profileDrawer_();
  if (drawer.empty() || capBytes_ <= 0) {
    return ended;
  }
  for (pid_t renderer : RenderersOf(drawer)) {
    const int64_t bytes = AnonymousResidentBytes(renderer);
    // A renderer that can no longer be signalled is neither reported nor recorded.
    if (bytes > capBytes_ && ::kill(renderer, SIGKILL) == 0) {
      std::cout << "orvani-render: a page's renderer held " << (bytes >> 20)
                << " MiB, more than the cap of " << (capBytes_ >> 20) << " MiB; it was ended"
                << std::endl;
      ended.push_back(renderer);
    }
  }
  if (!ended.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_.push_back(std::chrono::steady_clock::now());
    if (ended_.size() > kEndedKept) {
      ended_.erase(ended_.begin());
    }
  }
  return ended;
}

bool TRendererMemoryCap::EndedNear(std::chrono::steady_clock::time_point crash) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& when : ended_) {
    // The time is recorded after the kills, so the crash may be noticed slightly before it; hence
    // the 500 ms. A crash at 10.0 s matches times later than 5.0 s and up to 10.5 s.
    if (when <= crash + std::chrono::milliseconds(500) && crash - when < kCrashWindow) {
      return true;
    }
  }
  return false;
}

} // namespace orvani::render
