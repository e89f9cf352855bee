// THttpClient: the program's HTTP and HTTPS client, one transfer at a time over one libcurl easy
// handle. Every Part that talks to a server goes through it.
//
// Host names listed in the services configuration's TestHosts (platform/services.h) are resolved
// to their fixed address instead of asking DNS; HTTPS goes through the TLS layer of
// platform/amisslsockets.h, which also trusts the configuration's ExtraCaFile. Answers are read
// as HTTP/1.1, so that the server's reason text is there to report.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvani {

// A transport failure (no connection, name not found, TLS refused, too many redirects, aborted by
// Terminate, an answer status outside AllowedStatusCodes). what() is a readable message.
class THttpError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// libcurl's receive buffer: body pieces are at most this large. Large pieces keep the work per
// byte of a download near the curl tool's (fewer callbacks, writes and progress reports).
constexpr size_t kReceiveBufferBytes = 512 * 1024;

// The answer's body is larger than THttpClient::MaxBodyBytes (announced or received). Raised as
// soon as that is known: on the announced length before any body byte is stored, or on the first
// piece past the limit.
class THttpBodyTooLarge : public THttpError {
public:
  explicit THttpBodyTooLarge(int64_t limit)
      : THttpError("The answer is larger than " + std::to_string(limit) + " bytes"), limit_(limit) {
  }
  int64_t Limit() const { return limit_; }

private:
  int64_t limit_;
};

class THttpClient {
public:
  static constexpr int kMaxRedirects = 16;

  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // Request headers by name. Setting a name again replaces its value (names compare without
  // regard to case). A header named "Bearer" is sent only to the scheme, host and port of the URL
  // first asked; a redirect elsewhere drops it. A "Host" header set here is replaced on every hop
  // by the host actually asked. A name or value with a line break makes the exchange fail.
  void SetRequestHeader(const std::string& name, const std::string& value);
  void RemoveRequestHeader(const std::string& name);
  void ClearRequestHeaders();

  // Redirects are followed only when enabled, at most kMaxRedirects; one more is an error. Once a
  // hop went over https, a redirect to http is refused with an error before anything is sent.
  // Relative targets are resolved against the URL that redirected. Each hop carries exactly one
  // Host header, naming the host actually asked.
  bool AllowRedirects = false;
  // Empty: every status is accepted. Otherwise a status not in the list raises THttpError, and
  // the answer's body is not read into the target (nor counted by OnDataReceived).
  std::vector<int> AllowedStatusCodes;
  // Largest body stored into the target; 0 = no limit. Past it the exchange fails with
  // THttpBodyTooLarge (redirect bodies, which are thrown away, do not count).
  int64_t MaxBodyBytes = 0;
  // True: a body over MaxBodyBytes is first stored up to the limit (its length announced or not),
  // so that the caller can show how it began; false: an announced length over the limit fails
  // before any body byte.
  bool KeepBodyStartPastLimit = false;
  // Time allowed for the connection to be made; 0 = libcurl's default.
  uint32_t ConnectTimeoutMs = 0;
  // Time allowed for a whole exchange, from the first connection to the last byte of the final
  // answer, redirects included; past it the exchange fails with THttpError. 0 = no limit.
  uint32_t TimeoutMs = 0;
  // Whether the last exchange failed because TimeoutMs passed.
  bool TimedOut() const { return timedOut_; }

  // Called once for every raw header line of the final answer (without the line break).
  std::function<void(const std::string& line)> OnHeader;
  // Called after every piece of body data (at most kReceiveBufferBytes): bytes received so far,
  // and the announced length of the body or -1 when the answer named none.
  std::function<void(int64_t received, int64_t contentLength)> OnDataReceived;

  // Each call performs one exchange and writes the answer body to target, whatever its status.
  void Get(const std::string& url, std::ostream& target);
  void Post(const std::string& url, const std::string& contentType, const std::string& body,
            std::ostream& target);
  void Put(const std::string& url, const std::string& contentType, const std::string& body,
           std::ostream& target);
  void Head(const std::string& url);
  void Delete(const std::string& url, std::ostream& target);

  // The answer of the last exchange.
  int ResponseStatusCode() const { return statusCode_; }
  const std::string& ResponseStatusText() const { return statusText_; } // the server's reason text
  const std::vector<std::string>& ResponseHeaders() const { return responseHeaders_; }
  // Value of a response header (case-insensitive name), empty when absent.
  std::string GetResponseHeader(const std::string& name) const;
  // The URL of the last hop (after redirects).
  const std::string& EffectiveUrl() const { return effectiveUrl_; }

  // May be called from any thread: ends the running transfer promptly (also one stalled on a
  // server that sends nothing) with THttpError ("Transfer aborted: ..."), and every later exchange
  // of this client at once, before anything is sent.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }

  struct Impl;

private:
  void Perform(const std::string& method, const std::string& url, const std::string* contentType,
               const std::string* body, std::ostream* target);

  std::unique_ptr<Impl> impl_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::atomic<bool> terminated_{false};
  bool timedOut_ = false;
  int statusCode_ = 0;
  std::string statusText_;
  std::vector<std::string> responseHeaders_;
  std::string effectiveUrl_;
};

} // namespace orvani
