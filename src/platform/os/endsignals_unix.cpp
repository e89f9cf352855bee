/*
 * Hands the first end signal from the handler to ordinary code as an atomic number and as a pipe
 * byte that can wake a loop. The number is never reset, so the closing raise repeats that first
 * signal.
 */
#include "platform/os/endsignals.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orvani {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> caughtSignal{0};
int pipeWriteEnd = -1;

// Async-signal-safe only: an atomic exchange, write, signal and raise.
void OnEndSignal(int signalNumber) {
  int expected = 0;
  // After SIGINT the number is 2, not 0, so a following SIGTERM ends the process.
  if (!caughtSignal.compare_exchange_strong(expected, signalNumber)) {
    // Asked twice: the program did not end in time, so end it now.
    std::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    // The raised signal is blocked while its own handler runs; it takes effect on return.
    return;
  }
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  const int savedErrno = errno;
  [[maybe_unused]] const ssize_t n = ::write(pipeWriteEnd, &byte, 1);
  errno = savedErrno;
}

} // namespace

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

int InstallEndSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return -1;
  }
  // Set before the handlers are installed, because a signal may arrive at once.
  pipeWriteEnd = fds[1];
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : kEndSignals) {
    ::sigaction(signalNumber, &action, nullptr);
  }
  return fds[0];
}

int EndSignalCaught() {
  return caughtSignal.load();
}

void RaiseCaughtEndSignal() {
  const int signalNumber = caughtSignal.load();
  if (signalNumber == 0) {
    return;
  }
  std::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

} // namespace orvani
