// A small HTTP server for the distributor and the node interface: exact paths routed per method
// to handlers that see a plain request and give a plain reply. It sits on the bounded HTTP layer
// of the rendering server (render/httpservice.h), so that it has the same limits: header count
// and size, body size with a length or chunked, connections in all and per address, idle and
// slow-request time-outs, and a bounded queue for its workers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace orvani::distributor {

struct THttpRequest {
  std::string Method; // "GET", "HEAD", "PUT", "POST", "DELETE"
  std::string Path;   // without the query
  std::string Body;
  std::string RemoteAddr;
  std::multimap<std::string, std::string> Headers; // names lower-cased

  // The first value of a header (name in any case), "" when absent.
  std::string Header(const std::string& name) const;
};

struct THttpReply {
  int Status = 200;
  std::string Body;
  std::string ContentType = "text/plain; charset=utf-8";
};

using THttpHandler = std::function<THttpReply(const THttpRequest&)>;

struct THttpLimits {
  size_t MaxBodyBytes = 4096;
  int ReadTimeoutSeconds = 10; // idle connections, and the time a whole request may take
  int Threads = 16;            // workers that run handlers
  int MaxConnections = 4096;   // in all
  int MaxConnectionsPerAddress = 256;
};

class THttpService {
public:
  explicit THttpService(THttpLimits limits = {});
  ~THttpService(); // stops
  THttpService(const THttpService&) = delete;
  THttpService& operator=(const THttpService&) = delete;

  // A HEAD is routed as its own method; a path known for another method answers 405, an unknown
  // path 404. Routes are set before Start.
  void Route(const std::string& method, const std::string& path, THttpHandler handler);

  // Binds address:port (0: a free port) and returns the port. Raises std::runtime_error.
  int Bind(const std::string& address, int port);
  // "http://address:port" once bound.
  std::string BaseUrl() const;

  // Serves on a thread of its own until Stop.
  void Start();
  void Stop();

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

} // namespace orvani::distributor
