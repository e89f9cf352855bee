// The distributor client: TWRPDistributor starts and ends a rendering-server session at the
// distributor, TPingThread keeps it alive while the program runs. Both are used by the session
// start thread (session/wrpstartthread.h).
//
// Every request carries the header "Bearer" with the distributor access token and "User-Agent"
// with the client identifier, and follows redirects. The keep-alive and the end go to the very
// URL the start used, scheme included, so that the access token never travels in the clear after
// a start over HTTPS. The token never appears in a console line.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/os/threads.h"

namespace orvani {

// The largest distributor answer read; a session's answer is a few hundred bytes. What lies past
// it is not read (the error log shows how it began).
inline constexpr int64_t kMaxDistributorAnswerBytes = 1 << 20;

class THttpClient;

// Waits of the keep-alive thread: the first ping goes out after FirstPingMs, the next ones
// PingIntervalMs after the previous one ended. The start and end requests are given up after
// RequestTimeoutMs each, so that a distributor that never answers cannot hold the program; once
// the program ends (TWRPDistributor::Abort), all that is left of the session's end gets
// EndBoundMs in all.
struct TPingTimes {
  uint32_t FirstPingMs = 1000;
  uint32_t PingIntervalMs = 60000;
  uint32_t RequestTimeoutMs = 30000;
  uint32_t EndBoundMs = 10000;
};

// The keep-alive: HEAD on the distributor URL, allowing only the statuses 202 and 204. A failure
// writes " HEAD exception " and the message to standard output and the pings go on. Requesting
// termination wakes the thread at once and aborts a ping in flight.
class TPingThread : public TThread {
public:
  TPingThread(std::string url, std::string clientId, std::string accessToken,
              TPingTimes times = {});
  ~TPingThread() override; // terminates and waits for a started thread

protected:
  void Execute() override;
  void TerminatedSet() override;

private:
  void Ping();

  TEvent wakeUp_{true, false};
  const std::string distUrl_;
  const std::string clientId_;
  const std::string accessToken_;
  const TPingTimes times_;
  std::mutex clientMutex_;
  THttpClient* runningClient_ = nullptr; // the ping in flight, guarded by clientMutex_
};

class TWRPDistributor {
public:
  // url: the distributor's base URL; clientId: the client identifier built at start-up. The
  // access token is the services configuration's DistributorToken at this moment.
  TWRPDistributor(std::string url, std::string clientId, TPingTimes pingTimes = {});
  ~TWRPDistributor(); // ends a started session (EndWRP)
  TWRPDistributor(const TWRPDistributor&) = delete;
  TWRPDistributor& operator=(const TWRPDistributor&) = delete;

  // Asks the distributor for a session (PUT DistURL with "ssl=1" or "ssl=0"). True when it was
  // accepted and the answer named a server; then the keep-alive runs. False at once, sending
  // nothing, when already started. A transport error writes "PUT exception " and its message to
  // standard output and into ErrorText (the token masked); any other failure sets ErrorText.
  bool StartWRP();
  // Ends a started session: stops the keep-alive and sends DELETE. A start whose answer did not
  // come in time may still have been accepted late, so it is ended the same way. False, sending
  // nothing, when not started; false after "Delete exception " on a transport error or a time-out
  // (the session then still counts as started).
  bool EndWRP();
  // The program is ending; may be called from any thread. A start request in flight is given up
  // at once (and one not sent yet is never sent); from now on the end of the session, DELETE
  // included, takes at most EndBoundMs in all. A start given up this way counts as unanswered,
  // so the end still sends DELETE in case the distributor accepted it.
  void Abort();

  const std::string& DistURL() const { return distUrl_; }
  const std::string& ClientId() const { return clientId_; }
  bool Started() const { return started_; }
  const std::string& ErrorText() const { return errorText_; }
  const std::string& SessionToken() const { return sessionToken_; }
  const std::string& ServerAddr() const { return serverAddr_; }
  bool HasPingThread() const { return pingThread_ != nullptr; }

private:
  const std::string distUrl_;
  const std::string clientId_;
  bool started_ = false;
  bool startUnanswered_ = false; // the start timed out: the distributor may have accepted it
  std::string errorText_;
  std::string sessionToken_;
  std::string serverAddr_;
  std::unique_ptr<TPingThread> pingThread_;
  const std::string accessToken_;
  const TPingTimes pingTimes_;

  // Runs a start or end request on client, registered so that Abort can give it up; its time-out
  // is what is left of the end's bound once the program ends. False, sending nothing, when that
  // time is up or (for the start) when the program ended before it was sent.
  bool RunRequest(THttpClient& client, bool isStart, const std::function<void()>& request);

  std::mutex abortMutex_;
  THttpClient* runningClient_ = nullptr;          // guarded by abortMutex_
  bool runningIsStart_ = false;                   // guarded by abortMutex_
  bool aborted_ = false;                          // guarded by abortMutex_
  std::chrono::steady_clock::time_point endBy_{}; // guarded by abortMutex_; set by Abort
};

} // namespace orvani
