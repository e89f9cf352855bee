// The error log of a failed session start.
#include "session/errorlog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/os/atomicfile.h"

namespace orvani {

std::string ErrorLogFileName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string("ErrorLog_") + stamp;
}

std::string ErrorLogText(const std::string& fullErrorText) {
  const bool cut = fullErrorText.size() > kMaxLoggedErrorBytes;
  const std::string errorText = fullErrorText.substr(0, kMaxLoggedErrorBytes);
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
  if (cut) {
    text += "[The text was cut here: only its first " + std::to_string(kMaxLoggedErrorBytes) +
            " of " + std::to_string(fullErrorText.size()) + " bytes are logged]\n";
  }
  return text;
}

void WriteErrorLog(const std::string& path, const std::string& errorText) {
  // The log may quote what the distributor answered to the program's access token.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  const TFileDescriptor file(fd);
  int error = fd < 0 ? errno : 0;
  if (error == 0 && (::fchmod(fd, 0600) != 0 || !WriteAllBytes(fd, ErrorLogText(errorText)))) {
    error = errno;
  }
  if (error != 0) {
    throw std::runtime_error("Unable to write " + path + ": " + std::strerror(error));
  }
}

} // namespace orvani
