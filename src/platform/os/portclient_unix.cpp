// The client side of the Unix-domain ports: one command out, one reply line back.
#include "platform/os/ports.h"

#include "platform/os/portsocket_unix.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvani {

namespace {

// A reply is one line; anything much longer than the longest command is not a reply of a port.
constexpr size_t kMaxReplyLength = 128 * 1024;

class TDeadline {
public:
  explicit TDeadline(uint32_t ms)
      : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
  // Milliseconds left, 0 once passed.
  int Left() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

private:
  std::chrono::steady_clock::time_point end_;
};

// Waits until fd is ready for events; false when the deadline passed first.
bool WaitReady(int fd, short events, const TDeadline& deadline) {
  for (;;) {
    pollfd pfd{fd, events, 0};
    const int left = deadline.Left();
    const int ready = ::poll(&pfd, 1, left);
    if (ready > 0)
      return true;
    if (ready == 0)
      return false;
    if (errno != EINTR)
      return false;
  }
}

} // namespace

bool PortExists(const std::string& portName, const std::string& directory) {
  if (!ValidPortName(portName))
    return false;
  const std::string path = PortPath(portName, directory);
  struct stat st {};
  if (!FitsUnixAddress(path) || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
    return false;
  // A socket file stays behind when its program ends without closing it; only a listener counts.
  TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid())
    return false;
  sockaddr_un addr = UnixAddress(path);
  return ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

TPortReply SendPortCommand(const std::string& portName, const std::string& commandLine,
                           uint32_t timeoutMs, const std::string& directory) {
  if (commandLine.find('\n') != std::string::npos || commandLine.find('\r') != std::string::npos)
    throw TPortError("A command must be one line");
  const std::string path = PortPath(portName, directory);
  if (!FitsUnixAddress(path))
    throw TPortError("The port path " + path + " is too long");
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
    throw TPortNotFound("Port \"" + portName + "\" not found");

  TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid())
    throw TPortError(std::string("Cannot create a socket: ") + std::strerror(errno));
  // A port whose backlog is full makes connect wait; the send time-out bounds that wait.
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = static_cast<suseconds_t>((timeoutMs % 1000) * 1000);
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_un addr = UnixAddress(path);
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno == ECONNREFUSED || errno == ENOENT)
      throw TPortNotFound("Port \"" + portName + "\" not found");
    throw TPortError("Cannot reach port \"" + portName + "\": " + std::strerror(errno));
  }
  // The directory is private, but a port of another user is still no port of ours.
  uid_t peer = 0;
  if (!PeerUidOf(fd.Get(), peer) || !PeerUidAllowed(peer, ::geteuid()))
    throw TPortError("Port \"" + portName + "\" belongs to another user");

  const TDeadline deadline(timeoutMs);
  const std::string message = commandLine + "\n";
  size_t sentTotal = 0;
  while (sentTotal < message.size()) {
    if (!WaitReady(fd.Get(), POLLOUT, deadline))
      throw TPortError("Port \"" + portName + "\" does not take the command");
    const ssize_t sent = ::send(fd.Get(), message.data() + sentTotal, message.size() - sentTotal,
                                MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        continue;
      // The port may have answered and closed early (a line it refuses); read that answer.
      if (errno == EPIPE || errno == ECONNRESET)
        break;
      throw TPortError("Cannot send to port \"" + portName + "\": " + std::strerror(errno));
    }
    sentTotal += static_cast<size_t>(sent);
  }

  std::string reply;
  char buffer[4096];
  for (;;) {
    const size_t end = reply.find('\n');
    if (end != std::string::npos) {
      reply.resize(end);
      break;
    }
    if (reply.size() > kMaxReplyLength)
      throw TPortError("Port \"" + portName + "\" sent no valid reply");
    if (!WaitReady(fd.Get(), POLLIN, deadline))
      throw TPortError("Port \"" + portName + "\" did not answer in time");
    const ssize_t got = ::recv(fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      reply.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
      continue;
    throw TPortError("Port \"" + portName + "\" closed the connection without a reply");
  }
  TPortReply result;
  if (!ParseReplyLine(reply, result))
    throw TPortError("Port \"" + portName + "\" sent no valid reply");
  return result;
}

} // namespace orvani
