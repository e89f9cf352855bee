// Named ports as Unix-domain sockets: the private port directory, opening and serving a port.
// The client side is in portclient_unix.cpp.
#include "platform/os/exitsteps.h"
#include "platform/os/ports.h"

#include "platform/os/portsocket_unix.h"
#include "platform/os/printabletext.h"
#include "platform/os/threads.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace orvani {

namespace {

constexpr int kMaxPortNumber = 99;

std::string ErrnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

uint64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Holds the directory's lock file while a port name is chosen, so that two programs starting at
// the same moment neither take one name nor remove each other's fresh socket as stale.
class TDirectoryLock {
public:
  explicit TDirectoryLock(const std::string& directory) {
    fd_ = ::open((directory + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
      throw TPortError(ErrnoText("Cannot open the lock of the port directory " + directory));
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~TDirectoryLock() { ::close(fd_); }
  TDirectoryLock(const TDirectoryLock&) = delete;
  TDirectoryLock& operator=(const TDirectoryLock&) = delete;

private:
  int fd_ = -1;
};

enum class TSlot { Free, InUse, Stale, Foreign };

// What occupies the socket path of a port name: nothing, a listening port, a socket nobody
// listens on, or something that is not a socket (left alone).
TSlot ProbeSlot(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? TSlot::Free : TSlot::Foreign;
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
    return TSlot::Foreign;
  TUniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!probe.Valid())
    throw TPortError(ErrnoText("Cannot create a socket"));
  sockaddr_un addr = UnixAddress(path);
  if (::connect(probe.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
    return TSlot::InUse;
  return errno == ECONNREFUSED ? TSlot::Stale : TSlot::InUse;
}

} // namespace

std::string PortDirectory() {
  std::string dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    dir = std::string(runtime) + "/orvani-ports";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    dir = base + "/orvani-ports-" + std::to_string(::geteuid());
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw TPortError(ErrnoText("Cannot create the port directory " + dir));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0)
    throw TPortError(ErrnoText("Cannot read the port directory " + dir));
  if (!S_ISDIR(st.st_mode))
    throw TPortError("The port directory " + dir + " is not a directory");
  if (st.st_uid != ::geteuid())
    throw TPortError("The port directory " + dir + " belongs to another user");
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    throw TPortError(ErrnoText("Cannot protect the port directory " + dir));
  return dir;
}

bool PeerUidOf(int socketFd, uid_t& uid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return false;
  uid = cred.uid;
  return true;
}

std::string PortPath(const std::string& portName, const std::string& directory) {
  if (!ValidPortName(portName))
    throw TPortError("Invalid port name \"" + portName + "\"");
  return (directory.empty() ? PortDirectory() : directory) + "/" + portName;
}

struct TPortServer::TState {
  TUniqueFd listenFd;
  TUniqueFd wakeRead;
  TUniqueFd wakeWrite;
  dev_t socketDev = 0;
  ino_t socketIno = 0;
  std::atomic<bool> stop{false};
  std::unique_ptr<TThread> thread;
  int exitStep = 0; // removes the socket when the process ends by exit() without Close
};

namespace {

// Removes the socket at path when it is still the one this port made (another copy may have
// taken the name since).
void RemoveOwnSocket(const std::string& path, dev_t dev, ino_t ino) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino)
    ::unlink(path.c_str());
}

class TServeThread : public TThread {
public:
  explicit TServeThread(std::function<void()> body) : body_(std::move(body)) {}

protected:
  void Execute() override { body_(); }

private:
  std::function<void()> body_;
};

// One client connection of a port: the bytes read that do not yet form a line, the reply bytes
// not yet sent, and the moment at which it is given up.
struct TConnection {
  TUniqueFd fd;
  std::string input;
  std::string output;
  uint64_t deadline = 0;
  bool closeAfterOutput = false;
  bool closed = false;
};

} // namespace

TPortServer::TPortServer(const std::string& baseName, THandler handler, TPortServerOptions options)
    : handler_(std::move(handler)), options_(std::move(options)), state_(new TState) {
  if (!ValidPortName(baseName))
    throw TPortError("Invalid port name \"" + baseName + "\"");
  if (options_.AllowedUid == static_cast<uid_t>(-1))
    options_.AllowedUid = ::geteuid();
  const std::string dir = options_.Directory.empty() ? PortDirectory() : options_.Directory;
  {
    TDirectoryLock lock(dir);
    for (int n = 1; n <= kMaxPortNumber && path_.empty(); ++n) {
      const std::string name = baseName + "." + std::to_string(n);
      const std::string path = dir + "/" + name;
      if (!FitsUnixAddress(path))
        throw TPortError("The port path " + path + " is too long");
      const TSlot slot = ProbeSlot(path);
      if (slot == TSlot::InUse || slot == TSlot::Foreign)
        continue;
      if (slot == TSlot::Stale && ::unlink(path.c_str()) != 0)
        continue;
      TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      if (!fd.Valid())
        throw TPortError(ErrnoText("Cannot create a socket"));
      sockaddr_un addr = UnixAddress(path);
      if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        continue;
      struct stat st {};
      if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd.Get(), 16) != 0 ||
          ::lstat(path.c_str(), &st) != 0) {
        const std::string error = ErrnoText("Cannot open the port " + name);
        ::unlink(path.c_str());
        throw TPortError(error);
      }
      state_->socketDev = st.st_dev;
      state_->socketIno = st.st_ino;
      state_->listenFd = std::move(fd);
      name_ = name;
      path_ = path;
    }
  }
  if (path_.empty())
    throw TPortError("No free port name for " + baseName + " in " + dir);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    const std::string error = ErrnoText("Cannot open the port " + name_);
    ::unlink(path_.c_str());
    throw TPortError(error);
  }
  state_->wakeRead.Reset(pipeFds[0]);
  state_->wakeWrite.Reset(pipeFds[1]);
  state_->exitStep = AddExitStep([path = path_, dev = state_->socketDev, ino = state_->socketIno] {
    RemoveOwnSocket(path, dev, ino);
  });
  state_->thread = std::make_unique<TServeThread>([this] { Serve(); });
  state_->thread->Start();
}

TPortServer::~TPortServer() {
  Close();
}

void TPortServer::Close() {
  if (!state_->thread)
    return;
  state_->stop.store(true);
  const char byte = 1;
  (void)!::write(state_->wakeWrite.Get(), &byte, 1);
  // A handler may be waiting for the GUI thread; waiting there, WaitFor runs its call.
  state_->thread->WaitFor();
  state_->thread.reset();
  RemoveOwnSocket(path_, state_->socketDev, state_->socketIno);
  RemoveExitStep(state_->exitStep);
  state_->listenFd.Reset();
}

namespace {

// Error texts quote the caller's bytes back (an unknown command, a bad argument); the terminal that
// shows the reply must not obey control bytes among them.
void QueueReply(TConnection& conn, TPortReply reply) {
  if (reply.Rc != 0) {
    reply.Result = EscapeControlBytes(reply.Result);
  }
  conn.output += FormatReplyLine(reply);
  conn.output += '\n';
}

} // namespace

namespace {

// Runs every complete command line of the connection's input and queues the replies; a line over
// the limit is refused and ends the connection once the reply is out.
void RunLines(TConnection& conn, const TPortServer::THandler& handler,
              const TPortServerOptions& options) {
  size_t pos;
  while (!conn.closeAfterOutput && (pos = conn.input.find('\n')) != std::string::npos) {
    std::string line = conn.input.substr(0, pos);
    conn.input.erase(0, pos + 1);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.size() > options.MaxLineLength) {
      QueueReply(conn, {kRcFailure, "Command line too long"});
      conn.closeAfterOutput = true;
      break;
    }
    TPortReply reply;
    try {
      reply = handler(line);
    } catch (const std::exception& e) {
      reply = {kRcFailure, e.what()};
    }
    QueueReply(conn, reply);
    conn.deadline = NowMs() + options.IdleTimeoutMs;
  }
  if (!conn.closeAfterOutput && conn.input.size() > options.MaxLineLength) {
    QueueReply(conn, {kRcFailure, "Command line too long"});
    conn.closeAfterOutput = true;
  }
  if (conn.closeAfterOutput)
    conn.input.clear();
}

// Reads what the connection has sent and runs its complete lines.
void ReadFrom(TConnection& conn, const TPortServer::THandler& handler,
              const TPortServerOptions& options) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(conn.fd.Get(), buffer, sizeof buffer, 0);
    if (got > 0) {
      if (!conn.closeAfterOutput)
        conn.input.append(buffer, static_cast<size_t>(got));
      // Cut long input early: no line may grow far past the limit before it is refused.
      if (conn.input.size() > options.MaxLineLength + sizeof buffer)
        break;
      continue;
    }
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    // End of input or an error: a line not yet complete is dropped unrun.
    RunLines(conn, handler, options);
    if (conn.output.empty())
      conn.closed = true;
    conn.closeAfterOutput = true;
    return;
  }
  RunLines(conn, handler, options);
}

// Sends what is queued for the connection, as far as it takes it now.
void WriteTo(TConnection& conn) {
  while (!conn.output.empty()) {
    const ssize_t sent =
        ::send(conn.fd.Get(), conn.output.data(), conn.output.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      conn.output.erase(0, static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return;
    conn.closed = true;
    return;
  }
  if (conn.closeAfterOutput)
    conn.closed = true;
}

// Takes every connection waiting on the port: a stranger's is closed unanswered, one past the
// limit gets its refusal and is closed.
void AcceptAll(int listenFd, const std::string& name, const TPortServerOptions& options,
               std::atomic<size_t>& refusedPeers, std::vector<TConnection>& conns) {
  for (;;) {
    TUniqueFd fd(::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.Valid()) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        std::cout << "Port " << name << ": accept failed: " << std::strerror(errno) << std::endl;
      return;
    }
    uid_t peer = 0;
    if (!PeerUidOf(fd.Get(), peer) || !PeerUidAllowed(peer, options.AllowedUid)) {
      refusedPeers.fetch_add(1);
      continue; // closed unanswered: a stranger learns nothing
    }
    TConnection conn;
    conn.fd = std::move(fd);
    conn.deadline = NowMs() + options.IdleTimeoutMs;
    if (conns.size() >= options.MaxConnections) {
      QueueReply(conn, {kRcFailure, "Too many connections"});
      conn.closeAfterOutput = true;
      WriteTo(conn);
      continue; // a reply that does not fit at once is dropped with the connection
    }
    conns.push_back(std::move(conn));
  }
}

} // namespace

void TPortServer::Serve() {
  std::vector<TConnection> conns;
  std::vector<pollfd> fds;

  while (!state_->stop.load()) {
    fds.clear();
    fds.push_back({state_->wakeRead.Get(), POLLIN, 0});
    fds.push_back({state_->listenFd.Get(), POLLIN, 0});
    uint64_t nearest = UINT64_MAX;
    for (const TConnection& conn : conns) {
      short events = 0;
      if (!conn.output.empty())
        events |= POLLOUT;
      else if (!conn.closeAfterOutput)
        events |= POLLIN;
      fds.push_back({conn.fd.Get(), events, 0});
      nearest = std::min(nearest, conn.deadline);
    }
    int timeout = -1;
    if (nearest != UINT64_MAX) {
      const uint64_t now = NowMs();
      timeout = nearest <= now ? 0 : static_cast<int>(std::min<uint64_t>(nearest - now, 60000));
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      std::cout << "Port " << name_ << ": poll failed: " << std::strerror(errno) << std::endl;
      break;
    }
    if (fds[0].revents != 0) {
      char drain[64];
      while (::read(state_->wakeRead.Get(), drain, sizeof drain) > 0) {
      }
      if (state_->stop.load())
        break;
    }
    // Connections first (their poll entries follow the two fixed ones), then new ones.
    for (size_t i = 0; i < conns.size(); ++i) {
      const short revents = fds[i + 2].revents;
      TConnection& conn = conns[i];
      if ((revents & POLLIN) != 0 || ((revents & (POLLHUP | POLLERR)) != 0 && conn.output.empty()))
        ReadFrom(conn, handler_, options_);
      if (!conn.closed && !conn.output.empty())
        WriteTo(conn);
      if (!conn.closed && conn.closeAfterOutput && conn.output.empty())
        conn.closed = true;
    }
    if (fds[1].revents != 0)
      AcceptAll(state_->listenFd.Get(), name_, options_, refusedPeers_, conns);
    const uint64_t now = NowMs();
    std::erase_if(conns,
                  [now](const TConnection& conn) { return conn.closed || conn.deadline <= now; });
  }
}

} // namespace orvani
