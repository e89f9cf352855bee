/*
 * Runs one Xvfb process: the constructor publishes the display once its socket exists, and the
 * process ends either in the destructor or earlier through Kill.
 */
#include "support/xvfb.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

namespace orvani::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TXvfb::TXvfb(int width, int height) {
  server_ = std::make_unique<TChildProcess>(
      "/usr/bin/Xvfb",
      std::vector<std::string>{"-displayfd", "1", "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24",
                               "-nolisten", "tcp"},
      std::vector<std::string>{"PATH=/usr/bin:/bin"});
  if (!server_->WaitForOutput("\n", 60s)) {
    return;
  }
  const std::string number = server_->Output().substr(0, server_->Output().find('\n'));
  const std::string socket = "/tmp/.X11-unix/X" + number;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  if (fs::exists(socket)) {
    display_ = ":" + number;
  }
}

void TXvfb::Kill() {
  server_->Signal(SIGKILL);
  int exitCode = 0;
  // Waits for the end first, so that the files are removed only after their owner is gone.
  server_->WaitForExit(30s, exitCode);
  // An empty display means the number was never settled, so there is nothing to remove. substr(1)
  // drops the colon: ":99" leads to X99 and .X99-lock.
  if (!display_.empty()) {
    std::error_code ignored;
    fs::remove("/tmp/.X11-unix/X" + display_.substr(1), ignored);
    fs::remove("/tmp/.X" + display_.substr(1) + "-lock", ignored);
  }
}

TXvfb::~TXvfb() {
  int exitCode = 0;
  // After Kill the process no longer runs and this step is skipped.
  if (server_->Running()) {
    server_->Signal(SIGTERM);
    server_->WaitForExit(30s, exitCode); // the TChildProcess kills it if it is still there
  }
}

} // namespace orvani::test
