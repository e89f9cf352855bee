/*
 * Helpers for a server's start and stop. Option values are split off first and can then be checked
 * as numbers. BlockStopSignals must run before other threads start, and its set goes to
 * WaitForStopSignal.
 */
#include "platform/os/serveroptions.h"

#include <pthread.h>

#include <charconv>
#include <cstdlib>
#include <fstream>

namespace orvani {

bool TakeNameAndValue(const std::vector<std::string>& arguments, size_t& i, std::string& name,
                      std::string& value) {
  const std::string& arg = arguments[i];
  const size_t eq = arg.find('=');
  name = arg.substr(0, eq);
  // Only the first equals sign splits: "--a=b=c" gives the value "b=c", and "--a=" an empty one.
  if (eq != std::string::npos) {
    value = arg.substr(eq + 1);
    return true;
  }
  if (i + 1 < arguments.size()) {
    value = arguments[++i];
    return true;
  }
  return false;
}

bool ReadNumberOption(const std::string& text, int min, int max, int& out) {
  const char* begin = text.data();
  if (!text.empty() && text[0] == '+') {
    ++begin;
  }
  int value = 0;
  const char* end = text.data() + text.size();
  const auto read = std::from_chars(begin, end, value);
  // Parsing must reach the end of the text, so "80x" fails, as does a number too large for int.
  if (text.empty() || read.ec != std::errc() || read.ptr != end || value < min || value > max) {
    return false;
  }
  out = value;
  return true;
}

std::string FirstLineOf(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return line;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

sigset_t BlockStopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  return stop;
}

int WaitForStopSignal(const sigset_t& stop) {
  int signalNumber = 0;
  // sigwait needs these signals blocked; otherwise their default action would end the process.
  sigwait(&stop, &signalNumber);
  return signalNumber;
}

} // namespace orvani
