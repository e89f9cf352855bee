// A distributor double on 127.0.0.1: answers the start (PUT), keep-alive (HEAD) and end (DELETE)
// requests of the distributor protocol the way a test sets it up, and records every request.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvani::test {

struct TRecordedRequest {
  std::string Method;
  std::string Path;
  std::string Body;
  std::map<std::string, std::string> Headers;  // names lower-cased

  bool HasHeader(const std::string& lowerName) const { return Headers.count(lowerName) != 0; }
  std::string Header(const std::string& lowerName) const;
};

class TDistributorDouble {
public:
  // How a start or end request is answered.
  enum class TAnswerMode {
    Answer,  // with the status (and body) set
    Drop,    // the connection breaks before a complete answer
  };

  TDistributorDouble();
  ~TDistributorDouble();
  TDistributorDouble(const TDistributorDouble&) = delete;
  TDistributorDouble& operator=(const TDistributorDouble&) = delete;

  // "http://127.0.0.1:<port>", the distributor's base URL (no path, no trailing "/").
  std::string BaseUrl() const;

  // The answer of a start request. Default: 202 with AnswerXml("127.0.0.1:9", "session-token").
  void SetStart(int status, const std::string& body, TAnswerMode mode = TAnswerMode::Answer);
  // Keep-alive answer status (default 204).
  void SetPingStatus(int status);
  // The answer of an end request (default 200, no body).
  void SetEnd(int status, TAnswerMode mode = TAnswerMode::Answer);

  // While held, start requests wait unanswered until ReleaseStarts.
  void HoldStarts();
  void ReleaseStarts();

  // A start answer document naming a server, and optionally a token.
  static std::string AnswerXml(const std::string& wrpUrl, const std::string& token);

  std::vector<TRecordedRequest> Requests() const;
  int Count(const std::string& method) const;
  // Waits (up to timeoutMs) until at least count requests of that method arrived; for PUT a held
  // request counts as arrived.
  bool WaitForCount(const std::string& method, int count, uint32_t timeoutMs = 20000) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace orvani::test
