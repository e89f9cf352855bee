// Temporary files of embedded pictures.
#include "platform/pictures/temppicturefile.h"

#include "platform/os/drawers.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace orvani {

namespace {

// Writes all bytes to fd; false on the first failure.
bool WriteAll(int fd, std::span<const unsigned char> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

std::string WriteTempPictureFile(std::span<const unsigned char> bytes, int& counter) {
  try {
    for (;; ++counter) {
      const std::string name = "T:tmp" + std::to_string(counter);
      const std::string path = ResolvePath(name);
      // O_EXCL both finds a free name and makes sure we never write into a file we did not make.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST)
          continue;
        std::cout << "Cannot create " << name << ": " << std::strerror(errno) << std::endl;
        return {};
      }
      const bool written = WriteAll(fd, bytes);
      const int writeError = errno;
      const bool closed = ::close(fd) == 0;
      if (!written || !closed) {
        std::cout << "Cannot write " << name << ": " << std::strerror(written ? errno : writeError)
                  << std::endl;
        ::unlink(path.c_str());
        return {};
      }
      return name;
    }
  } catch (const std::exception& e) {
    // The temporary drawer could not be made.
    std::cout << e.what() << std::endl;
    return {};
  }
}

void DeleteTempPictureFile(const std::string& programPath) {
  if (programPath.empty())
    return;
  try {
    const std::string path = ResolvePath(programPath);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      std::cout << "Cannot delete " << programPath << ": " << std::strerror(errno) << std::endl;
  } catch (const std::exception& e) {
    std::cout << e.what() << std::endl;
  }
}

} // namespace orvani
