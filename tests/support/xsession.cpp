/*
 * Starts Xvfb and openbox for a test, each owned by one object that waits in its constructor until
 * the process is usable. A failed start does not throw: it leaves the display empty or ready_
 * false, so a test has to check before going on.
 */
#include "support/xsession.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

namespace orvani::test {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void Terminate(TChildProcess& process) {
  int exitCode = 0;
  if (process.Running()) {
    process.Signal(SIGTERM);
    process.WaitForExit(30s, exitCode); // the TChildProcess kills it if it is still there
  }
}

} // namespace

TXvfb::TXvfb(int width, int height) {
  server_ = std::make_unique<TChildProcess>(
      "/usr/bin/Xvfb",
      std::vector<std::string>{"-displayfd", "1", "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24",
                               "-nolisten", "tcp"},
      std::vector<std::string>{"PATH=/usr/bin:/bin"});
  // The newline ends the number, so no digit is missing once it is there.
  if (!server_->WaitForOutput("\n", 60s)) {
    return;
  }
  const std::string number = server_->Output().substr(0, server_->Output().find('\n'));
  const std::string socket = "/tmp/.X11-unix/X" + number;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  // Looks at the socket again because the loop also ends at the deadline; without a socket the
  // display stays empty.
  if (fs::exists(socket)) {
    display_ = ":" + number;
  }
}

TXvfb::~TXvfb() {
  Terminate(*server_);
}

TOpenbox::TOpenbox(const std::string& display, const std::string& home) {
  // "--startup" runs once openbox manages the screen; its line says so.
  wm_ = std::make_unique<TChildProcess>(
      "/usr/bin/openbox",
      std::vector<std::string>{"--sm-disable", "--startup", "/bin/echo openbox-ready"},
      std::vector<std::string>{"PATH=/usr/bin:/bin", "DISPLAY=" + display, "HOME=" + home});
  // False when the line does not come within 60 s, for instance when openbox finds no display.
  ready_ = wm_->WaitForOutput("openbox-ready\n", 60s);
}

TOpenbox::~TOpenbox() {
  Terminate(*wm_);
}

} // namespace orvani::test
