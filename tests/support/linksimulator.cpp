/*
 * Relays TCP connections over loopback and delays the bytes so that they arrive at the pace of a
 * slow line. The accept loop opens a second socket to the target for each client and starts four
 * threads, a reader and a writer per direction. A reader stamps pieces with their arrival time and
 * queues them in a TDirection; the writer sleeps until that time and sends them on. The queue is
 * guarded by its direction's mutex, the link parameters by the simulator's. The relay list has no
 * lock, so the destructor joins the accept thread before walking it.
 */
#include "support/linksimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace orvani::test {

namespace {

using TClock = std::chrono::steady_clock;

// Pieces are cut to about one Ethernet frame, so that a large write trickles out as it would.
constexpr size_t kPieceBytes = 1460;

int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Turns off Nagle's algorithm, by which the kernel could hold small pieces back and add its own
// delay to the simulated one.
void NoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Size 0 returns true without a send, which a writer relies on when it has just the end mark to
// pass on.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // send may take less than asked, hence the loop; MSG_NOSIGNAL turns a closed peer into an
    // error instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

} // namespace

// One direction of one connection: a reader that takes the data in as it comes and schedules it
// on the line, and a writer that hands each piece on when it has arrived at the far end.
struct TDirection {
  struct TPiece {
    TClock::time_point DeliverAt;
    std::string Bytes; // empty: the sending end has closed
  };

  std::mutex Mutex;
  std::condition_variable Changed;
  std::deque<TPiece> Queue;
  // When the last queued piece will have left the sending end; a time in the past means an idle
  // line.
  TClock::time_point LineFreeAt{};
  // Makes the writer leave at once, dropping what is still queued.
  bool Stop = false;
};

struct TLinkSimulator::TRelay {
  int ClientFd = -1;
  int ServerFd = -1;
  TDirection Up;   // client to server
  TDirection Down; // server to client
  std::vector<std::thread> Threads;
  std::atomic<int> Running{0};

  ~TRelay() {
    for (int fd : {ClientFd, ServerFd}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }

  // Shutting the sockets down ends blocked recv and send calls, and Stop wakes the waiting
  // writers. The descriptors stay open until the destructor, so their numbers cannot be reused
  // while threads still hold them.
  void Shutdown() {
    for (int fd : {ClientFd, ServerFd}) {
      ::shutdown(fd, SHUT_RDWR);
    }
    for (TDirection* d : {&Up, &Down}) {
      std::lock_guard<std::mutex> lock(d->Mutex);
      d->Stop = true;
      d->Changed.notify_all();
    }
  }

  void Join() {
    for (std::thread& t : Threads) {
      if (t.joinable()) {
        t.join();
      }
    }
  }
};

namespace {

void ReadSide(int from, TDirection& dir, TLinkSimulator& link, bool down,
              std::atomic<uint64_t>& counter) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
    const TLinkParams params = link.Params();
    const uint64_t bits = down ? params.DownBitsPerSecond : params.UpBitsPerSecond;
    // Half the round trip in microseconds: 100 ms gives 50,000.
    const auto oneWay = std::chrono::microseconds(params.RoundTripMs * 500ull);
    std::lock_guard<std::mutex> lock(dir.Mutex);
    const TClock::time_point now = TClock::now();
    // A close or an error is queued as an empty piece behind the data on the line, so the writer
    // delivers that data first.
    if (n <= 0) {
      dir.Queue.push_back({std::max(now, dir.LineFreeAt) + oneWay, std::string()});
      dir.Changed.notify_all();
      return;
    }
    counter += static_cast<uint64_t>(n);
    for (size_t at = 0; at < static_cast<size_t>(n); at += kPieceBytes) {
      const size_t size = std::min(kPieceBytes, static_cast<size_t>(n) - at);
      const auto sending = bits == 0 ? std::chrono::nanoseconds(0)
                                     : std::chrono::nanoseconds(size * 8 * 1'000'000'000ull / bits);
      // A busy line starts the next piece when the last one is out, an idle one starts now. At
      // 1,000,000 bits per second 1460 bytes take 11.68 ms, so with a 100 ms round trip two pieces
      // read together arrive after 61.68 and 73.36 ms.
      dir.LineFreeAt = std::max(now, dir.LineFreeAt) + sending;
      dir.Queue.push_back({dir.LineFreeAt + oneWay, std::string(buffer + at, size)});
    }
    dir.Changed.notify_all();
  }
}

void WriteSide(int to, TDirection& dir) {
  std::unique_lock<std::mutex> lock(dir.Mutex);
  for (;;) {
    dir.Changed.wait(lock, [&] { return dir.Stop || !dir.Queue.empty(); });
    if (dir.Stop) {
      return;
    }
    const TClock::time_point due = dir.Queue.front().DeliverAt;
    // New pieces also notify, but the predicate looks at Stop alone, so they don't cut the delay
    // short.
    if (dir.Changed.wait_until(lock, due, [&] { return dir.Stop; })) {
      return;
    }
    // Everything due by now goes out in one write.
    std::string out;
    bool closed = false;
    const TClock::time_point now = TClock::now();
    while (!dir.Queue.empty() && dir.Queue.front().DeliverAt <= now) {
      if (dir.Queue.front().Bytes.empty()) {
        closed = true;
        dir.Queue.pop_front();
        break;
      }
      out += dir.Queue.front().Bytes;
      dir.Queue.pop_front();
    }
    // The send may block on a slow receiver; meanwhile the reader must be able to queue and
    // Shutdown to set Stop.
    lock.unlock();
    const bool ok = WriteAll(to, out.data(), out.size());
    // Closes the sending half alone, so the other direction can still carry an answer.
    if (closed || !ok) {
      ::shutdown(to, SHUT_WR);
      return;
    }
    lock.lock();
  }
}

} // namespace

TLinkSimulator::TLinkSimulator(int targetPort, TLinkParams params)
    : targetPort_(targetPort), params_(params) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // Taken before close, which may overwrite errno.
    const std::string why = std::strerror(errno);
    if (listenFd_ >= 0) {
      ::close(listenFd_);
    }
    throw std::runtime_error("link simulator cannot listen: " + why);
  }
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TLinkSimulator::~TLinkSimulator() {
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  acceptThread_.join();
  ::close(listenFd_);
  for (auto& relay : relays_) {
    relay->Shutdown();
    relay->Join();
  }
}

std::string TLinkSimulator::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TLinkSimulator::ResetCounters() {
  bytesDown_ = 0;
  bytesUp_ = 0;
}

void TLinkSimulator::SetParams(TLinkParams params) {
  std::lock_guard<std::mutex> lock(mutex_);
  params_ = params;
}

TLinkParams TLinkSimulator::Params() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return params_;
}

void TLinkSimulator::AcceptLoop() {
  for (;;) {
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (stopping_ || errno != EINTR) {
        return;
      }
      continue;
    }
    // Relays whose four threads have ended are released here, so that a long run of short
    // connections does not pile up threads.
    std::erase_if(relays_, [](const std::shared_ptr<TRelay>& r) {
      if (r->Running.load() != 0) {
        return false;
      }
      r->Join();
      return true;
    });
    auto relay = std::make_shared<TRelay>();
    relay->ClientFd = client;
    relay->ServerFd = ConnectTo(targetPort_);
    if (relay->ServerFd < 0) {
      continue; // closes the client's connection: the far end refused
    }
    NoDelay(relay->ClientFd);
    NoDelay(relay->ServerFd);
    TRelay* r = relay.get();
    // Set before the first thread starts, since a thread that ends early already counts it down.
    relay->Running = 4;
    auto run = [r](auto body) {
      return std::thread([r, body] {
        body();
        --r->Running;
      });
    };
    relay->Threads.push_back(
        run([this, r] { ReadSide(r->ClientFd, r->Up, *this, false, bytesUp_); }));
    relay->Threads.push_back(run([r] { WriteSide(r->ServerFd, r->Up); }));
    relay->Threads.push_back(
        run([this, r] { ReadSide(r->ServerFd, r->Down, *this, true, bytesDown_); }));
    relay->Threads.push_back(run([r] { WriteSide(r->ClientFd, r->Down); }));
    relays_.push_back(std::move(relay));
  }
}

} // namespace orvani::test
