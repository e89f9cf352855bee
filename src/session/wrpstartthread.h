// The session start thread: obtains a rendering-server session from the distributor while the
// windows open, hands the result to the GUI thread, then idles until the program ends and ends
// the session on its way out.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/os/threads.h"
#include "session/wrpdistunit.h"

namespace orvani {

class TWRPStartThread : public TThread {
public:
  // Created suspended with its stop event not set; Start runs it.
  TWRPStartThread(std::string url, std::string clientId);
  ~TWRPStartThread() override; // stops a started thread and waits for it

  // Signals the stop event: the thread ends the session and finishes. The program is ending, so a
  // start request still in flight is given up at once and the end of the session is bounded
  // (TWRPDistributor::Abort).
  void StopThread();

  // Why the session could not be started, for the message box; empty otherwise. Read in the GUI
  // thread while the thread waits for its delivery.
  const std::string& SessionMessage() const { return sessionMessage_; }
  const std::string& DistURL() const { return distUrl_; }
  const std::string& ClientId() const { return clientId_; }

protected:
  void Execute() override;

private:
  void StartSession();
  void DeliverResult();

  std::string sessionMessage_;
  TEvent stopEvent_{true, false};
  const std::string distUrl_;
  const std::string clientId_;
  bool deliveryDone_ = false; // used by the thread alone
  std::mutex stopMutex_;
  TWRPDistributor* distributor_ = nullptr; // WRP while the thread uses it; guarded by stopMutex_
  bool stopped_ = false;                   // guarded by stopMutex_
};

// The one session start thread; none when the user named a server.
extern std::unique_ptr<TWRPStartThread> WRPThread;
// The distributor client the session start thread creates and releases; none before and after.
// The GUI thread reads it only inside OnWRPThreadEvent, while the session thread waits.
extern std::unique_ptr<TWRPDistributor> WRP;
// The receiver of the start result, run in the GUI thread; set by the main window.
extern std::function<void(TWRPStartThread* sender)> OnWRPThreadEvent;

// Creates the session start thread for the distributor URL and client identifier, keeps it in
// WRPThread and starts it.
void StartWRPThread(const std::string& url, const std::string& clientId);
// Tells the session start thread to stop, when there is one. Does not wait.
void StopWRPThread();
// Module finalisation: stops the thread, waits until it has finished and releases it. Called in
// the GUI thread, it runs the calls that the thread hands to the GUI thread meanwhile (TThread's
// wait does).
void ReleaseWRPThread();

// Runs in the GUI thread: calls OnWRPThreadEvent(sender) when a receiver is set.
void ThreadGotUrl(TWRPStartThread* sender);

} // namespace orvani
