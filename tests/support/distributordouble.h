// A distributor double on the shared test server (plain HTTP or HTTPS): answers the start (PUT),
// keep-alive (HEAD) and end (DELETE) requests of the distributor protocol the way a test sets it
// up, and records every request.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/testserver.h"

namespace orvani::test {

class TDistributorDouble {
public:
  // How a start or end request is answered.
  enum class TAnswerMode {
    Answer, // with the status (and body) set
    Drop,   // the connection breaks before the announced body has come
    Silent, // the request is taken and never answered
  };

  // Plain HTTP on 127.0.0.1, or HTTPS with the shared test identity under the host kTestHost
  // (UseTestServices makes the client find and trust it).
  explicit TDistributorDouble(bool https = false);

  // The distributor's base URL (no path, no trailing "/"): "http://127.0.0.1:<port>" or
  // "https://wrp.test:<port>".
  std::string BaseUrl() const;

  // The answer of a start request. Default: 202 with AnswerXml("127.0.0.1:9", "session-token").
  void SetStart(int status, const std::string& body, TAnswerMode mode = TAnswerMode::Answer);
  // Keep-alive answer status (default 204).
  void SetPingStatus(int status);
  // The answer of an end request (default 200, no body).
  void SetEnd(int status, TAnswerMode mode = TAnswerMode::Answer);

  // While held, start requests wait unanswered until ReleaseStarts (which answers them with the
  // start answer set when they arrived).
  void HoldStarts();
  void ReleaseStarts();

  // A start answer document naming a server, and optionally a token.
  static std::string AnswerXml(const std::string& wrpUrl, const std::string& token);

  std::vector<TRecordedRequest> Requests() const;
  int Count(const std::string& method) const;
  // Waits until at least count requests of that method arrived; a held start counts as arrived.
  bool WaitForCount(const std::string& method, int count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

  TTestServer& Server() { return *server_; }

private:
  void ApplyStart();

  std::unique_ptr<TTestServer> server_;
  int startStatus_ = 202;
  std::string startBody_ = AnswerXml("127.0.0.1:9", "session-token");
  TAnswerMode startMode_ = TAnswerMode::Answer;
  bool holding_ = false;
};

} // namespace orvani::test
