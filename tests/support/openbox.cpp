#include "support/openbox.h"

#include <chrono>
#include <csignal>
#include <vector>

namespace orvani::test {

namespace {

using namespace std::chrono_literals;

void Terminate(TChildProcess& process) {
  int exitCode = 0;
  if (process.Running()) {
    process.Signal(SIGTERM);
    process.WaitForExit(30s, exitCode); // the TChildProcess kills it if it is still there
  }
}

} // namespace

TOpenbox::TOpenbox(const std::string& display, const std::string& home) {
  // "--startup" runs once openbox manages the screen; its line says so.
  wm_ = std::make_unique<TChildProcess>(
      "/usr/bin/openbox",
      std::vector<std::string>{"--sm-disable", "--startup", "/bin/echo openbox-ready"},
      std::vector<std::string>{"PATH=/usr/bin:/bin", "DISPLAY=" + display, "HOME=" + home});
  ready_ = wm_->WaitForOutput("openbox-ready\n", 60s);
}

TOpenbox::~TOpenbox() {
  Terminate(*wm_);
}

} // namespace orvani::test
