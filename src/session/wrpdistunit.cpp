// The distributor client: start, keep-alive and end of a rendering-server session.
#include "session/wrpdistunit.h"

#include <algorithm>
#include <sstream>

#include "platform/net/httpclient.h"
#include "platform/net/services.h"
#include "session/consoleline.h"
#include "session/wrpdistanswer.h"

namespace orvani {

namespace {

// A client as every distributor request needs it: redirects followed, "Bearer" and "User-Agent".
std::unique_ptr<THttpClient> NewDistributorClient(const std::string& accessToken,
                                                  const std::string& clientId) {
  auto client = std::make_unique<THttpClient>();
  client->AllowRedirects = true;
  client->MaxBodyBytes = kMaxDistributorAnswerBytes;
  client->KeepBodyStartPastLimit = true;
  client->SetRequestHeader("Bearer", accessToken);
  client->SetRequestHeader("User-Agent", clientId);
  return client;
}

} // namespace

TPingThread::TPingThread(std::string url, std::string clientId, std::string accessToken,
                         TPingTimes times)
    : distUrl_(std::move(url)), clientId_(std::move(clientId)),
      accessToken_(std::move(accessToken)), times_(times) {}

TPingThread::~TPingThread() {
  // The thread must be gone before the event and the strings it uses are.
  Terminate();
  WaitFor();
}

// Ends whichever the thread is doing: the event cuts a wait short, and terminating the client
// aborts a HEAD request. The lock keeps the client alive meanwhile, because Ping clears
// runningClient_ under the same mutex before it frees the client.
void TPingThread::TerminatedSet() {
  wakeUp_.SetEvent();
  std::lock_guard<std::mutex> lock(clientMutex_);
  if (runningClient_ != nullptr) {
    runningClient_->Terminate();
  }
}

void TPingThread::Execute() {
  wakeUp_.WaitFor(times_.FirstPingMs);
  // The event only shortens the wait; Terminated() alone decides whether another ping follows.
  wakeUp_.ResetEvent();
  while (!Terminated()) {
    Ping();
    wakeUp_.WaitFor(times_.PingIntervalMs);
    wakeUp_.ResetEvent();
  }
}

void TPingThread::Ping() {
  std::unique_ptr<THttpClient> client = NewDistributorClient(accessToken_, clientId_);
  client->AllowedStatusCodes = {202, 204};
  {
    std::lock_guard<std::mutex> lock(clientMutex_);
    // Check and registration share one lock, so TerminatedSet cannot run between them; if it runs
    // later, it finds the client to abort.
    if (Terminated()) {
      return;
    }
    runningClient_ = client.get();
  }
  try {
    client->Head(distUrl_);
  } catch (const std::exception& error) {
    // A ping aborted because the session is ending is no failure worth a line.
    if (!Terminated()) {
      WriteConsoleLine(std::string(" HEAD exception ") + error.what(), accessToken_);
    }
  }
  // Reached after a failed request too, since the exception was caught. The pointer must be
  // cleared before client goes out of scope, or TerminatedSet could use a freed object.
  std::lock_guard<std::mutex> lock(clientMutex_);
  runningClient_ = nullptr;
}

TWRPDistributor::TWRPDistributor(std::string url, std::string clientId, TPingTimes pingTimes)
    : distUrl_(std::move(url)), clientId_(std::move(clientId)),
      accessToken_(Services().DistributorToken), pingTimes_(pingTimes) {}

TWRPDistributor::~TWRPDistributor() {
  // Does nothing when no session is started; otherwise it makes a last attempt to end the session
  // at the distributor.
  EndWRP();
  pingThread_.reset();
}

bool TWRPDistributor::StartWRP() {
  if (started_) {
    return false;
  }
  std::string body;
  std::unique_ptr<THttpClient> client = NewDistributorClient(accessToken_, clientId_);
  try {
    std::ostringstream answer;
    try {
      if (!RunRequest(*client, true,
                      [&] { client->Put(distUrl_, "", StartRequestBody(distUrl_), answer); })) {
        return false; // the program ended before the start was sent
      }
    } catch (const THttpBodyTooLarge&) {
      // What came before the limit is kept for the error log, which says that it was cut.
      WriteConsoleLine("The distributor's answer is larger than " +
                           std::to_string(kMaxDistributorAnswerBytes) + " bytes: it was cut",
                       accessToken_);
    }
    body = answer.str();
    started_ = StartAccepted(client->ResponseStatusCode());
    if (!started_) {
      errorText_ = StartRefusedText(client->ResponseStatusCode(), body);
    }
  } catch (const std::exception& error) {
    // The reason goes to the error log as well, so that the user who reads it learns why.
    const std::string reason = std::string("PUT exception ") + error.what();
    WriteConsoleLine(reason, accessToken_);
    started_ = false;
    {
      std::lock_guard<std::mutex> lock(abortMutex_);
      startUnanswered_ = client->TimedOut() || aborted_;
    }
    errorText_ = RedactSecret(reason, accessToken_);
  }
  if (!started_) {
    return false;
  }
  TStartAnswer answer = ReadStartAnswer(body);
  if (!answer.NamesServer) {
    errorText_ = answer.ErrorText;
    return false;
  }
  serverAddr_ = answer.ServerAddr;
  sessionToken_ = answer.SessionToken;
  pingThread_ = std::make_unique<TPingThread>(distUrl_, clientId_, accessToken_, pingTimes_);
  pingThread_->Start();
  return true;
}

bool TWRPDistributor::EndWRP() {
  if (!started_ && !startUnanswered_) {
    return false;
  }
  if (pingThread_) {
    pingThread_->Terminate();
  }
  bool ended = false;
  try {
    std::unique_ptr<THttpClient> client = NewDistributorClient(accessToken_, clientId_);
    std::ostringstream ignored;
    if (RunRequest(*client, false, [&] { client->Delete(distUrl_, ignored); })) {
      started_ = false;
      startUnanswered_ = false;
      ended = true;
    } else {
      WriteConsoleLine("Delete exception the time to end the session is up", accessToken_);
    }
  } catch (const std::exception& error) {
    WriteConsoleLine(std::string("Delete exception ") + error.what(), accessToken_);
  }
  if (pingThread_) {
    pingThread_->WaitFor();
    pingThread_.reset();
  }
  return ended;
}

void TWRPDistributor::Abort() {
  std::lock_guard<std::mutex> lock(abortMutex_);
  if (!aborted_) {
    aborted_ = true;
    endBy_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(pingTimes_.EndBoundMs);
  }
  // Only the start is given up: the end, bounded now, is what the rest of the time is for.
  if (runningClient_ != nullptr && runningIsStart_) {
    runningClient_->Terminate();
  }
}

bool TWRPDistributor::RunRequest(THttpClient& client, bool isStart,
                                 const std::function<void()>& request) {
  {
    std::lock_guard<std::mutex> lock(abortMutex_);
    uint32_t timeoutMs = pingTimes_.RequestTimeoutMs;
    if (aborted_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          endBy_ - std::chrono::steady_clock::now());
      // What is left of the bound must be enough for a request to be worth sending.
      constexpr long kShortestRequestMs = 100;
      if (isStart || left.count() < kShortestRequestMs) {
        return false;
      }
      timeoutMs = std::min<uint32_t>(timeoutMs, static_cast<uint32_t>(left.count()));
    }
    client.TimeoutMs = timeoutMs;
    runningClient_ = &client;
    runningIsStart_ = isStart;
  }
  struct TUnregister {
    TWRPDistributor& Owner;
    ~TUnregister() {
      std::lock_guard<std::mutex> lock(Owner.abortMutex_);
      Owner.runningClient_ = nullptr;
    }
  } unregister{*this};
  request();
  return true;
}

} // namespace orvani
