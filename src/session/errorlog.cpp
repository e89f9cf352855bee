// The error log of a failed session start.
#include "session/errorlog.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace orvani {

std::string ErrorLogFileName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string("ErrorLog_") + stamp;
}

std::string ErrorLogText(const std::string& errorText) {
  std::string text = "Error StartWRP\n";
  // Lines end at "\n", "\r\n" or "\r"; a break at the very end starts no further line.
  size_t start = 0;
  while (start < errorText.size()) {
    size_t end = errorText.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      text += errorText.substr(start) + "\n";
      break;
    }
    text += errorText.substr(start, end - start) + "\n";
    start = end + 1;
    if (errorText[end] == '\r' && start < errorText.size() && errorText[start] == '\n') {
      ++start;
    }
  }
  return text;
}

void WriteErrorLog(const std::string& path, const std::string& errorText) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) {
    file << ErrorLogText(errorText);
    file.close();
  }
  if (!file) {
    throw std::runtime_error("Unable to write " + path + ": " + std::strerror(errno));
  }
}

} // namespace orvani
