// The fetch thread of one page request (TNetworkThread) and the module functions that start,
// stop and deliver it: it posts the form or sends the click, reads the answer, loads the picture
// and hands the result to the main window through the GUI call queue.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/httpclient.h"
#include "platform/os/threads.h"
#include "protocol/pagedata.h"

namespace orvani {

// The largest page answer read. A rendering server's page description is a few kilobytes; past
// this the request fails with a clear error instead of holding whatever the server sends.
inline constexpr int64_t kMaxAnswerBytes = 4 << 20;

// What a failed request leaves: its picture object, drawing handle and picture file are released
// at once, and the answer's texts with them. The record itself stays with its owner.
void ReleaseFailedRequest(TPageData& rec);

class TNetworkThread : public TThread {
public:
  // rec stays owned by the caller (the main window's RunningRequests). The server's base URL and
  // token are taken now, in the GUI thread.
  explicit TNetworkThread(TPageData* rec);
  ~TNetworkThread() override;

  // GUI thread: sets Stopped and aborts the transfer in progress, if any.
  void StopThread();

  // The decoder (a step of the thread body, public for tests): reads the HTML answer into the
  // page record and the result fields, downloads and loads the picture. True when the picture was
  // loaded completely and the thread was not asked to stop.
  bool ImageFromMem(const std::string& answer);

  // Result fields, read by the receiver while the thread waits for it.
  TPageData* PageData;
  bool Success = false;
  std::string ErrorText;
  std::string WRPVersionText;
  std::string ServerVersionText;
  std::string DownloadLink;
  std::string DownloadMime;
  std::atomic<bool> Stopped{false};

  // GUI thread: the window has started a newer request, so this one's result is no longer
  // wanted and is not delivered.
  void Supersede() { superseded_ = true; }
  // The thread has handed its result to the GUI queue and waits for it to run.
  bool Delivering() const { return delivering_.load(); }

protected:
  void Execute() override;

private:
  void RunRequest(std::string& answer);
  void Deliver();
  void FireThreadEvent();
  THttpClient& Client();

  std::string baseUrl_;
  std::string token_;
  std::mutex clientMutex_; // guards client_ against StopThread from the GUI thread
  std::unique_ptr<THttpClient> client_;
  std::atomic<bool> superseded_{false};
  std::atomic<bool> delivering_{false};
};

// The receiver of finished page requests, set by the main window; runs in the GUI thread.
extern std::function<void(TNetworkThread& thread)> OnThreadEvent;

// GUI thread: starts the fetch of a prepared record (form or click request) that the caller has
// already added to RunningRequests. A previous fetch still running is stopped first and waited for
// (25 ms polls, at most 10000 ms); one that does not end in time releases itself when it ends.
void StartNetworkThread(TPageData* rec);
// GUI thread: asks the current fetch, if any, to stop.
void StopNetworkThread();
// A fetch thread exists and has not finished.
bool IsNetworkThreadRunning();
// A fetch thread exists that is still at work: it has neither finished nor handed its result to
// the GUI thread (a result being delivered means the fetch itself has ended).
bool IsNetworkThreadFetching();
// Program end: stops the current fetch, waits for it (running the GUI queue meanwhile) and
// releases it.
void FreeNetworkThread();

} // namespace orvani
