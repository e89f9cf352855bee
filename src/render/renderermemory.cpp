#include "render/renderermemory.h"

#include "render/processmemory.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>

namespace orvani::render {

namespace {

constexpr auto kCrashWindow = std::chrono::seconds(5);
constexpr size_t kEndedKept = 16;

bool IsRenderer(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string arg;
  while (std::getline(file, arg, '\0')) {
    if (arg == "--type=renderer") {
      return true;
    }
  }
  return false;
}

} // namespace

std::vector<pid_t> RenderersOf(pid_t browser) {
  std::vector<pid_t> renderers;
  for (pid_t pid : ProcessTree(browser)) {
    if (pid != browser && IsRenderer(pid)) {
      renderers.push_back(pid);
    }
  }
  return renderers;
}

int64_t AnonymousResidentBytes(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line)) {
    if (line.starts_with("RssAnon:")) {
      return std::stoll(line.substr(8)) * 1024; // "RssAnon:   1234 kB"
    }
  }
  return 0;
}

TRendererMemoryCap::TRendererMemoryCap(std::function<pid_t()> browserPid, int64_t capBytes,
                                       std::chrono::milliseconds period)
    : browserPid_(std::move(browserPid)), capBytes_(capBytes) {
  if (capBytes_ <= 0) {
    return;
  }
  watch_ = std::thread([this, period] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_.wait_for(lock, period, [this] { return stopping_; })) {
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
  const pid_t browser = browserPid_();
  if (browser <= 0 || capBytes_ <= 0) {
    return ended;
  }
  for (pid_t renderer : RenderersOf(browser)) {
    const int64_t bytes = AnonymousResidentBytes(renderer);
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
    if (when <= crash + std::chrono::milliseconds(500) && crash - when < kCrashWindow) {
      return true;
    }
  }
  return false;
}

} // namespace orvani::render
