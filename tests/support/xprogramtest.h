// TXProgramTest: the base of whole-program tests that drive orvani on an X display (support/xvfb.h,
// support/openbox.h): the environment the program and its tools run in, running a tool to its
// end, xdotool, and waiting for a status through orvani-rx. Only tests/process/ include it: it
// names the orvani-rx executable their build gives them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/childprocess.h"

namespace orvani::test {

class TXProgramTest : public ::testing::Test {
protected:
  // Runs a tool to its end within bound; its standard output, or "" after a failed run.
  std::string Run(const std::string& exe, const std::vector<std::string>& args,
                  std::chrono::seconds bound = std::chrono::seconds(60)) {
    TChildProcess tool(exe, args, environment_);
    int exitCode = -1;
    const bool ended = tool.WaitForExit(bound, exitCode);
    EXPECT_TRUE(ended) << exe << " did not end";
    EXPECT_EQ(exitCode, 0) << exe << " failed: " << tool.Output();
    return ended && exitCode == 0 ? tool.Output() : std::string();
  }

  std::string Xdotool(const std::vector<std::string>& args) {
    return Run("/usr/bin/xdotool", args);
  }

  // The first line of a tool's output, such as the first window "xdotool search" found.
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

  // Asks "GETSTATUS" through orvani-rx until the answer is wanted; false when it never is.
  bool StatusBecomes(const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      TChildProcess rx(ORVANI_RX_EXE, {"ORVANI.1", "GETSTATUS"}, environment_);
      int exitCode = -1;
      if (rx.WaitForExit(std::chrono::seconds(60), exitCode) && exitCode == 0 &&
          rx.Output() == wanted + "\n") {
        return true;
      }
    }
    return false;
  }

  std::vector<std::string> environment_;
};

} // namespace orvani::test
