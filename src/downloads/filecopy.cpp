#include "downloads/filecopy.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "platform/os/atomicfile.h"
#include "platform/os/drawers.h"

namespace orvani {

namespace {

// The whole file at path; false with errno set when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  TFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    return false;
  }
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) {
    *error = text;
  }
  return false;
}

} // namespace

bool FileCopy(const std::string& source, const std::string& target, std::string* error) {
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(source), bytes)) {
    return Fail(error, "Cannot read " + source + ": " + std::strerror(errno));
  }
  const int failure = ReplaceFileContents(ResolvePath(target), bytes);
  if (failure != 0) {
    return Fail(error, "Cannot write " + target + ": " + std::strerror(failure));
  }
  return true;
}

} // namespace orvani
