// An HTTP/1.1 server whose every connection and request is bounded: header count and size, body
// size (with a length or chunked), connections in all and per client address, idle and slow
// request time-outs. One polling thread (libmicrohttpd's, on epoll) reads all connections; a
// request is handed to a small pool of workers only once it has arrived whole, and requests of
// one queue key (one client) run one after another, a few waiting at most, without holding a
// thread while they wait. A client that hangs up meanwhile is noticed: its waiting requests are
// dropped and a running one is told (THttpRequest::ClientGone). It knows nothing of what it serves:
// a THttpRoutes decides.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvani::render {

struct THttpLimits {
  size_t MaxHeaderBytes = 32768; // request line and headers of one request
  int MaxHeaders = 64;
  int MaxConnections = 4096;          // in all
  int MaxConnectionsPerAddress = 128; // of one client address
  int IdleSeconds = 30;               // a connection that sends nothing this long is closed
  int RequestSeconds = 60;            // the body of a request must have arrived by then
  int Workers = 20;                   // threads that run handlers
  int WaitingPerKey = 4;              // requests of one key waiting for the one running
  int WaitingKeyless = 256;           // requests without a key waiting for a worker
  int HangupPollMs = 100;             // how often waiting and running requests' clients are checked
  std::vector<std::string> Methods = {"GET", "HEAD", "POST"}; // others are answered 405
};

struct THttpRequest {
  std::string Method;
  std::string Path;  // as sent, without the query
  std::string Query; // as sent, after "?"
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  std::string RemoteAddress; // "127.0.0.1", "::1"
  // Set by the service once the client has closed its connection (or its sending side) while
  // the request waits or runs: nobody waits for the answer any more, so a handler may end early.
  std::shared_ptr<std::atomic<bool>> HungUp = std::make_shared<std::atomic<bool>>(false);

  // The first value of a header by its name in any case; "" when absent.
  std::string Header(std::string_view name) const;
  bool ClientGone() const { return HungUp->load(); }
};

struct THttpResponse {
  int Status = 200;
  std::string ContentType = "text/plain; charset=utf-8";
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Headers;
  // Instead of Body: StreamSize bytes read by Stream (offset, buffer, room) -> bytes given, or -1
  // on failure. The function is dropped (and whatever it holds released) once the answer ends.
  std::function<long(uint64_t offset, char* buffer, size_t room)> Stream;
  uint64_t StreamSize = 0;

  static THttpResponse Text(int status, std::string body);
};

// How a request whose headers have arrived goes on: an answer at once (its body is never read),
// or its body read up to MaxBody and then Handle run for it in the queue of QueueKey ("": no
// queue of its own).
struct THttpAdmission {
  std::optional<THttpResponse> Answer;
  size_t MaxBody = 0;
  std::string QueueKey;
};

// The cases the service answers itself, without Handle. A body over its limit is answered when
// it announces its length; a chunked one ends the connection when it passes the limit, as does
// a body that takes longer than RequestSeconds.
enum class THttpRefusal { BodyTooLarge, Busy, Stopping };

class THttpRoutes {
public:
  virtual ~THttpRoutes() = default;
  // On the polling thread, so quick: no waiting. The request has no body yet.
  virtual THttpAdmission Admit(const THttpRequest& head) = 0;
  // On a worker; may take its time.
  virtual THttpResponse Handle(const THttpRequest& request) = 0;
  virtual THttpResponse Refuse(THttpRefusal why, const THttpRequest& head) = 0;
};

class THttpService {
public:
  // Serves on listenFd (bound and listening; the service closes it). Raises std::runtime_error
  // when the server cannot start.
  THttpService(int listenFd, THttpRoutes& routes, THttpLimits limits = {});
  ~THttpService();
  THttpService(const THttpService&) = delete;
  THttpService& operator=(const THttpService&) = delete;

  // Serves a connection made elsewhere (a socket of a socket pair in tests and fuzzing).
  void AdoptConnection(int fd);

  // Takes no new connections, answers every request not yet answered with Refuse(Stopping) at
  // once, and closes all connections within about a second. Handlers still running go on; their
  // answers are dropped. JoinWorkers then waits for them.
  void Stop();
  void JoinWorkers();

  // Requests queued or running now.
  size_t Pending() const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

// A socket bound to address:port and listening; port 0 picks a free one. Raises
// std::runtime_error naming the address.
int ListenOn(const std::string& address, int port);
// The port a socket is bound to.
int BoundPort(int fd);

} // namespace orvani::render
