/*
 * Runs a program and gathers its standard output on a second thread. The constructor forks and
 * makes the pipe's write end the child's output; reader_ runs ReadOutput, which appends to output_
 * under mutex_ and signals changed_ so that waiting calls look again. The child is reaped in
 * WaitForExit alone, which Running and the destructor go through, and Signal relies on its reaped_
 * flag. That flag and exitCode_ are not under mutex_, so those calls belong to one thread.
 */
#include "support/childprocess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace orvani::test {

TChildProcess::TChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment) {
  int pipeFds[2];
  // O_CLOEXEC drops both pipe ends at execve; the copy that dup2 makes on standard output does not
  // carry the flag and stays open.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  // argv and envp point into argStore and envStore, which are filled before fork so that the child
  // needs no allocation.
  std::vector<std::string> argStore{path};
  argStore.insert(argStore.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> envStore = environment;
  std::vector<char*> envp;
  for (std::string& e : envStore) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  }
  if (pid_ == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
      ::dup2(devNull, STDIN_FILENO);
    }
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The parent's write end is closed by now; while it stayed open, the reader would never see the
  // end of the output.
  reader_ = std::thread([this, fd = pipeFds[0]] { ReadOutput(fd); });
}

TChildProcess::~TChildProcess() {
  int code = 0;
  if (!WaitForExit(std::chrono::milliseconds(0), code)) {
    Signal(SIGKILL);
    WaitForExit(std::chrono::seconds(30), code);
  }
  if (reader_.joinable()) {
    reader_.join();
  }
}

void TChildProcess::ReadOutput(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    output_.append(buffer, static_cast<size_t>(n));
    changed_.notify_all();
  }
  ::close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  outputClosed_ = true;
  changed_.notify_all();
}

std::string TChildProcess::Output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

bool TChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Closed output also ends the wait, so the second search tells a match from a program that ended
  // without one.
  return changed_.wait_for(lock, bound, [&] {
    return output_.find(text) != std::string::npos || outputClosed_;
  }) && output_.find(text) != std::string::npos;
}

bool TChildProcess::WaitForExit(std::chrono::milliseconds bound, int& exitCode) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (!reaped_) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        // A program killed by SIGKILL gives 128 + 9 = 137; a failed execve gives the 127 of _exit.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    if (reaped_) {
      // The reader may not have drained the pipe yet: give it the rest of the bound, so that
      // Output() holds everything the program wrote (unless a child of it keeps the pipe open).
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_until(lock, deadline, [&] { return outputClosed_; });
      exitCode = exitCode_;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool TChildProcess::Running() {
  int code = 0;
  return !WaitForExit(std::chrono::milliseconds(0), code);
}

void TChildProcess::Signal(int signalNumber) {
  // Once reaped, the process number may belong to another process.
  if (!reaped_) {
    ::kill(pid_, signalNumber);
  }
}

} // namespace orvani::test
