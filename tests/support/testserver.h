// A small HTTP/1.1 and HTTPS server on 127.0.0.1 for tests: scripted answers per method and path
// (or a handler), a record of every request, and the faults a client must survive (an answer
// held back until released, a connection dropped in the middle of a body, slow pieces).
//
// Typical use:
//   TTestServer server;                                   // plain HTTP on 127.0.0.1, port 0
//   server.Answer("GET", "/a", TScriptedAnswer::Text("hello"));
//   server.Answer("GET", "/old", TScriptedAnswer::Redirect(302, "/a"));
//   client.Get(server.Url("/old", kTestHost), out);      // http://wrp.test:<port>/old
//   server.Requests()[1].HeaderCount("Host") == 1;
//
//   TTestServer tls(SharedServerIdentity());              // HTTPS with a cert of the test CA
//   UseTestServices();                                    // map test hosts, trust the test CA
//
// Connections are kept alive as HTTP/1.1 allows; every connection is served by its own thread.
// Stop (also from the destructor) closes everything and releases held answers.
#pragma once

#include "platform/amisslsockets.h"
#include "platform/net/services.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvani::test {

// Host names that UseTestServices maps to 127.0.0.1 and that the shared server certificate names.
inline constexpr const char* kTestHost = "wrp.test";
inline constexpr const char* kOtherTestHost = "other.test";

// Sets the process-wide services configuration for a test: `base` (the compiled-in defaults when
// not given) with kTestHost and kOtherTestHost mapped to 127.0.0.1 and the shared test CA
// (testcerts.h) as the extra trusted CA file.
void UseTestServices(TServices base = TServices());

using THeaderFields = std::vector<std::pair<std::string, std::string>>;

struct TRecordedRequest {
  std::string Method;
  std::string Target;    // as sent: path and query
  std::string Path;      // before "?"
  std::string Query;     // after "?", empty when none
  std::string Version;   // "HTTP/1.1"
  THeaderFields Headers; // in order, duplicates kept, values without surrounding blanks
  std::string Body;
  std::string ServerName; // the TLS server name the client sent (HTTPS only; empty when none)
  int Connection = 0;     // number of the connection it came on, counting from 1

  // How often a header occurs (name without regard to case), and the first value ("" if none).
  int HeaderCount(const std::string& name) const;
  std::string Header(const std::string& name) const;
};

enum class TBodyMode {
  ContentLength, // "Content-Length" with the full body length
  Chunked,       // "Transfer-Encoding: chunked", one chunk per piece
  CloseDelimited // no length; the connection is closed after the body
};

struct TScriptedAnswer {
  int Status = 200;
  std::string Reason = "OK"; // sent exactly: "HTTP/1.1 " + Status + " " + Reason
  THeaderFields Headers;     // sent in order after the status line
  std::string Body;
  TBodyMode Mode = TBodyMode::ContentLength;

  // The body goes out in pieces of PieceSize bytes (0 = all at once) with PieceDelay between them.
  size_t PieceSize = 0;
  std::chrono::milliseconds PieceDelay{0};

  static constexpr size_t kNever = std::numeric_limits<size_t>::max();
  // Send nothing at all until ReleaseStalls or Stop.
  bool StallBeforeAnswer = false;
  // Send the headers and this many body bytes, then hold until ReleaseStalls or Stop.
  size_t StallAfterBodyBytes = kNever;
  // Send the headers and this many body bytes, then close the connection.
  size_t DropAfterBodyBytes = kNever;
  // The body is sent this many times over (kNever: without end, until the client goes away or
  // Stop), so that huge or endless answers need no memory here. The stall and drop marks count
  // in the first round only. With ContentLength the announced length is the sum, unless Headers
  // name one of their own (which may promise more than is ever sent).
  size_t RepeatBody = 1;

  static TScriptedAnswer Text(std::string body, std::string contentType = "text/plain");
  static TScriptedAnswer WithStatus(int status, std::string reason, std::string body = {});
  // A redirect to `location` (relative or absolute) with the usual reason text of the status.
  static TScriptedAnswer Redirect(int status, std::string location);
};

class TTestServer {
public:
  // Plain HTTP on 127.0.0.1 and a free port.
  TTestServer();
  // HTTPS with this certificate and key (e.g. SharedServerIdentity() of testcerts.h).
  explicit TTestServer(const TGeneratedCertificate& identity);
  ~TTestServer();
  TTestServer(const TTestServer&) = delete;
  TTestServer& operator=(const TTestServer&) = delete;

  uint16_t Port() const;
  bool IsHttps() const;
  // "http://host:port" or "https://host:port" (host 127.0.0.1 unless named), plus path.
  std::string Url(const std::string& path = "/", const std::string& host = "127.0.0.1") const;

  // The answer to method + path (the path without query). Method "*" matches every method. A
  // later call for the same method and path replaces the answer.
  void Answer(const std::string& method, const std::string& path, TScriptedAnswer answer);
  // Asked for every request that no scripted answer matches; runs on the connection's thread.
  using THandler = std::function<TScriptedAnswer(const TRecordedRequest&)>;
  void SetHandler(THandler handler);
  // Without a match and without a handler: 404 "Not Found".

  // Every request received so far (complete requests only), in arrival order.
  std::vector<TRecordedRequest> Requests() const;
  size_t RequestCount() const;
  // Waits until at least `count` requests have arrived; false when the time ran out.
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

  // Answers currently held back (StallBeforeAnswer / StallAfterBodyBytes).
  size_t StalledCount() const;
  bool WaitForStalled(size_t count, std::chrono::milliseconds timeout) const;
  // Lets every answer held at this moment go on, and every answer to a request already recorded
  // that has not begun to hold yet.
  void ReleaseStalls();

  // HTTPS: the server names of all handshakes, also of those that failed; and how many failed.
  std::vector<std::string> ServerNames() const;
  size_t FailedHandshakes() const;
  // Connections accepted so far.
  size_t ConnectionCount() const;

  // Closes the listening socket and every connection, releases held answers, joins the threads.
  void Stop();

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

} // namespace orvani::test
