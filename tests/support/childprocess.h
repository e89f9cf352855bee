// TChildProcess: a program started by a test, with an environment of the test's choosing, its
// standard output collected while it runs, and bounded waits for a line of output and for its end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace orvani::test {

class TChildProcess {
public:
  // Starts path with arguments (after the program name) and exactly the environment given
  // ("NAME=VALUE" entries). Standard error is left to the test's own; standard input is
  // /dev/null. Raises std::runtime_error when the program cannot be started.
  TChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment);
  // Kills a program still running and waits for it.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return pid_; }

  // Everything written to standard output so far.
  std::string Output() const;
  // Waits until the output holds text; false when the bound passed or the program ended first.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds bound);

  // Waits for the program to end; true with its exit code (or 128 + signal), false when the
  // bound passed first. Within the bound it also waits until the output is read to its end.
  bool WaitForExit(std::chrono::milliseconds bound, int& exitCode);
  bool Running();

  // Sends a signal.
  void Signal(int signalNumber);

private:
  void ReadOutput(int fd);

  pid_t pid_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  bool outputClosed_ = false;
  std::thread reader_;
};

} // namespace orvani::test
