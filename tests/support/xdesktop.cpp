/*
 * Brings up Xvfb and then openbox as child processes and drives them with xdotool. The constructor
 * reads the display number from the server's output, starts the window manager on it and polls
 * until that answers. display_ doubles as the success flag: while it is empty, Xdotool and so
 * PressKeyInWindow fail at once.
 */
#include "support/xdesktop.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace orvani::test {

namespace {

using namespace std::chrono_literals;

constexpr const char* kXvfbExe = "/usr/bin/Xvfb";
constexpr const char* kOpenboxExe = "/usr/bin/openbox";
constexpr const char* kXdotoolExe = "/usr/bin/xdotool";

// SIGTERM gives the process the chance to clean up after itself. An empty pointer is fine, as
// after a constructor that returned early.
void EndGently(std::unique_ptr<TChildProcess>& process) {
  if (process && process->Running()) {
    process->Signal(SIGTERM);
    int exitCode = 0;
    process->WaitForExit(30s, exitCode); // the TChildProcess kills it if it is still there
  }
  process.reset();
}

} // namespace

TXDesktop::TXDesktop() {
  server_ =
      std::make_unique<TChildProcess>(kXvfbExe,
                                      std::vector<std::string>{"-displayfd", "1", "-screen", "0",
                                                               "1280x1024x24", "-nolisten", "tcp"},
                                      std::vector<std::string>{"PATH=/usr/bin:/bin"});
  // "-displayfd 1" prints the number to standard output; waiting for the newline makes sure all
  // its digits have arrived.
  if (!server_->WaitForOutput("\n", 60s)) {
    return;
  }
  const std::string number = server_->Output().substr(0, server_->Output().find('\n'));
  const std::string display = ":" + number;
  windowManager_ = std::make_unique<TChildProcess>(
      kOpenboxExe, std::vector<std::string>{},
      std::vector<std::string>{"PATH=/usr/bin:/bin", "DISPLAY=" + display, "HOME=/nonexistent"});
  // The window manager is there once it answers for the desktop it shows.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Set before the polling because Xdotool refuses to run without a display. If no try succeeds it
  // is cleared again, so that Display() reports the failure.
  display_ = display;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Xdotool({"get_desktop"})) {
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
  display_.clear();
}

TXDesktop::~TXDesktop() {
  // The window manager goes first, while the server it is connected to still runs.
  EndGently(windowManager_);
  EndGently(server_);
}

std::string TXDesktop::Output() const {
  return (server_ ? server_->Output() : std::string()) +
         (windowManager_ ? windowManager_->Output() : std::string());
}

bool TXDesktop::Xdotool(const std::vector<std::string>& args, std::string* output) const {
  if (display_.empty()) {
    return false;
  }
  TChildProcess tool(kXdotoolExe, args,
                     {"PATH=/usr/bin:/bin", "DISPLAY=" + display_, "HOME=/nonexistent"});
  int exitCode = -1;
  const bool ended = tool.WaitForExit(60s, exitCode);
  if (output != nullptr) {
    *output = tool.Output();
  }
  return ended && exitCode == 0;
}

bool TXDesktop::PressKeyInWindow(const std::string& name, const std::string& key) const {
  std::string found;
  // "--sync" waits until a match exists. The name is used as a regular expression, and the anchors
  // keep "Notes" from matching "Notes 2".
  if (!Xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + name + "$"}, &found)) {
    return false;
  }
  // Several windows may match, one id to a line; the first is taken.
  const std::string window = found.substr(0, found.find('\n'));
  // The key goes through the X server's input to whatever has the focus, as typed keys do.
  return Xdotool({"windowactivate", "--sync", window}) && Xdotool({"key", key});
}

} // namespace orvani::test
