#include "support/hostilerenderclient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace orvani::test {

namespace {

// The source address `index` steps above `first` (127.0.0.2 + 1 = 127.0.0.3).
in_addr StepAddress(const std::string& first, int index) {
  in_addr a{};
  inet_pton(AF_INET, first.c_str(), &a);
  a.s_addr = htonl(ntohl(a.s_addr) + static_cast<uint32_t>(index));
  return a;
}

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Whatever the server has sent within `bound`, until it closes.
std::string ReadAnswer(int fd, std::chrono::milliseconds bound) {
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  char buffer[65536];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      break;
    }
    answer.append(buffer, static_cast<size_t>(n));
  }
  return answer;
}

uint64_t StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) {
      return std::stoull(line.substr(std::strlen(field))) * 1024;
    }
  }
  return 0;
}

} // namespace

THostileRenderClient::THostileRenderClient(std::string host, int port, std::string sourceAddress)
    : host_(std::move(host)), port_(port), source_(std::move(sourceAddress)) {}

THostileRenderClient::~THostileRenderClient() {
  CloseAll();
}

int THostileRenderClient::Connect(int sourceIndex) const {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr = StepAddress(source_, sourceIndex);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<uint16_t>(port_));
  inet_pton(AF_INET, host_.c_str(), &remote.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int THostileRenderClient::HoldIdle(int count, int sources) {
  int connected = 0;
  for (int i = 0; i < count; ++i) {
    const int fd = Connect(i % std::max(1, sources));
    if (fd >= 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      idle_.push_back(fd);
      ++connected;
    }
  }
  return connected;
}

int THostileRenderClient::HoldSlowHeaders(int count, std::chrono::milliseconds every, int sources) {
  int connected = 0;
  const std::string head = "POST / HTTP/1.1\r\nHost: " + host_ + "\r\n";
  for (int i = 0; i < count; ++i) {
    const int fd = Connect(i % std::max(1, sources));
    if (fd >= 0 && SendAll(fd, head.data(), head.size())) {
      std::lock_guard<std::mutex> lock(mutex_);
      slow_.push_back(fd);
      ++connected;
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  every_ = every;
  if (!trickle_.joinable()) {
    trickle_ = std::thread([this] { TrickleLoop(); });
  }
  return connected;
}

void THostileRenderClient::TrickleLoop() {
  int line = 0;
  while (!stopping_) {
    std::chrono::milliseconds every;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const std::string header = "X-Trickle-" + std::to_string(line) + ": 1\r\n";
      for (int fd : slow_) {
        SendAll(fd, header.data(), header.size()); // a closed one simply fails
      }
      every = every_;
    }
    ++line;
    const auto until = std::chrono::steady_clock::now() + every;
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

THostileRenderClient::TOutcome THostileRenderClient::Flood(const std::string& head,
                                                           uint64_t bodyBytes, bool chunked) {
  TOutcome outcome;
  const int fd = Connect(0);
  if (fd < 0) {
    return outcome;
  }
  bool open = SendAll(fd, head.data(), head.size());
  if (open) {
    outcome.BytesSent += head.size();
  }
  const std::string piece(65536, 'a');
  std::ostringstream size;
  size << std::hex << piece.size() << "\r\n";
  const std::string chunk = chunked ? size.str() + piece + "\r\n" : piece;
  for (uint64_t sent = 0; open && sent < bodyBytes; sent += piece.size()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) {
      break; // the server has answered (or closed) before the body is through
    }
    open = SendAll(fd, chunk.data(), chunk.size());
    if (open) {
      outcome.BytesSent += chunk.size();
    }
  }
  if (open && chunked) {
    SendAll(fd, "0\r\n\r\n", 5);
  }
  const std::string answer = ReadAnswer(fd, std::chrono::seconds(10));
  outcome.StatusLine = answer.substr(0, answer.find("\r\n"));
  ::close(fd);
  return outcome;
}

THostileRenderClient::TOutcome THostileRenderClient::ChunkedBody(uint64_t bytes,
                                                                 const std::string& method) {
  return Flood(method + " / HTTP/1.1\r\nHost: " + host_ +
                   "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                   "Transfer-Encoding: chunked\r\n\r\n",
               bytes, true);
}

THostileRenderClient::TOutcome THostileRenderClient::HeaderFlood(int lines, int lineBytes) {
  TOutcome outcome;
  const int fd = Connect(0);
  if (fd < 0) {
    return outcome;
  }
  std::string head = "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n";
  bool open = SendAll(fd, head.data(), head.size());
  const std::string value(static_cast<size_t>(std::max(1, lineBytes - 12)), 'h');
  for (int i = 0; open && i < lines; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) {
      break;
    }
    const std::string line = "X-F" + std::to_string(i) + ": " + value + "\r\n";
    open = SendAll(fd, line.data(), line.size());
    if (open) {
      outcome.BytesSent += line.size();
    }
  }
  if (open) {
    SendAll(fd, "\r\n", 2);
  }
  const std::string answer = ReadAnswer(fd, std::chrono::seconds(10));
  outcome.StatusLine = answer.substr(0, answer.find("\r\n"));
  ::close(fd);
  return outcome;
}

std::string THostileRenderClient::Raw(const std::string& bytes, std::chrono::milliseconds bound) {
  const int fd = Connect(0);
  if (fd < 0) {
    return "";
  }
  SendAll(fd, bytes.data(), bytes.size());
  std::string answer = ReadAnswer(fd, bound);
  ::close(fd);
  return answer;
}

int THostileRenderClient::SendAndHold(const std::string& bytes) {
  const int fd = Connect(0);
  if (fd >= 0) {
    SendAll(fd, bytes.data(), bytes.size());
  }
  return fd;
}

void THostileRenderClient::CloseAll() {
  stopping_ = true;
  if (trickle_.joinable()) {
    trickle_.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (int fd : idle_) {
    ::close(fd);
  }
  for (int fd : slow_) {
    ::close(fd);
  }
  idle_.clear();
  slow_.clear();
  stopping_ = false;
}

uint64_t CurrentRss() {
  return StatusKb("VmRSS:");
}

uint64_t PeakRss() {
  return StatusKb("VmHWM:");
}

void ResetPeakRss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

uint64_t RaiseOpenFileLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

} // namespace orvani::test
