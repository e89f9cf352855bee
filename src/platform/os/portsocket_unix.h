// Small helpers shared by the server and the client side of the Unix-domain ports.
#pragma once

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvani {

// Owns a file descriptor and closes it.
class TUniqueFd {
public:
  TUniqueFd() = default;
  explicit TUniqueFd(int fd) : fd_(fd) {}
  ~TUniqueFd() { Reset(); }
  TUniqueFd(TUniqueFd&& other) noexcept : fd_(other.Release()) {}
  TUniqueFd& operator=(TUniqueFd&& other) noexcept {
    if (this != &other)
      Reset(other.Release());
    return *this;
  }
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = fd;
  }

private:
  int fd_ = -1;
};

// True when path fits into a Unix-domain socket address with its terminating zero.
inline bool FitsUnixAddress(const std::string& path) {
  return path.size() < sizeof(sockaddr_un::sun_path);
}

// The socket address of path. The caller checks FitsUnixAddress first; a longer path gives an
// address with an empty path, which no connect or bind accepts.
inline sockaddr_un UnixAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (FitsUnixAddress(path))
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

} // namespace orvani
