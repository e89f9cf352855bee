// Console lines of the session's background work.
#include "session/consoleline.h"

#include <cstdio>
#include <mutex>

namespace orvani {

std::string RedactSecret(const std::string& text, const std::string& secret) {
  std::string line = text;
  if (!secret.empty()) {
    for (size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at + 3)) {
      line.replace(at, secret.size(), "***");
    }
  }
  return line;
}

void WriteConsoleLine(const std::string& text, const std::string& secret) {
  static std::mutex mutex;
  std::string line = RedactSecret(text, secret) + '\n';
  std::lock_guard<std::mutex> lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

} // namespace orvani
