// The session start thread.
#include "session/wrpstartthread.h"

#include <ctime>

#include "platform/os/drawers.h"
#include "session/consoleline.h"
#include "session/errorlog.h"

namespace orvani {

std::unique_ptr<TWRPStartThread> WRPThread;
std::unique_ptr<TWRPDistributor> WRP;
std::function<void(TWRPStartThread* sender)> OnWRPThreadEvent;

namespace {

// The error log's full path: the program drawer with its trailing separator, then the name.
std::string ErrorLogPath() {
  std::string drawer = ProgramDrawer();
  if (!drawer.empty() && drawer.back() != '/') {
    drawer += '/';
  }
  return drawer + ErrorLogFileName(std::time(nullptr));
}

} // namespace

TWRPStartThread::TWRPStartThread(std::string url, std::string clientId)
    : distUrl_(std::move(url)), clientId_(std::move(clientId)) {}

TWRPStartThread::~TWRPStartThread() {
  // The thread must be gone before the stop event and the strings it uses are.
  StopThread();
  WaitFor();
}

void TWRPStartThread::StopThread() {
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    stopped_ = true;
    if (distributor_ != nullptr) {
      distributor_->Abort();
    }
  }
  stopEvent_.SetEvent();
}

void TWRPStartThread::Execute() {
  try {
    StartSession();
  } catch (const std::exception& error) {
    WriteConsoleLine(std::string("Session start thread: ") + error.what());
  }
  // Whatever went wrong, the GUI must learn that the start is over, or the waiting window would
  // stay for good.
  if (!deliveryDone_) {
    try {
      DeliverResult();
    } catch (const std::exception& error) {
      WriteConsoleLine(std::string("Session start thread: ") + error.what());
    }
  }
  try {
    stopEvent_.WaitFor(TEvent::kInfinite);
    if (WRP) {
      WRP->EndWRP();
    }
  } catch (const std::exception& error) {
    WriteConsoleLine(std::string("Session start thread: ") + error.what());
  }
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    distributor_ = nullptr;
  }
  WRP.reset();
}

void TWRPStartThread::StartSession() {
  WRP = std::make_unique<TWRPDistributor>(distUrl_, clientId_);
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    distributor_ = WRP.get();
    if (stopped_) {
      WRP->Abort();
    }
  }
  if (!WRP->StartWRP()) {
    std::string name = ErrorLogPath();
    try {
      WriteErrorLog(name, WRP->ErrorText());
    } catch (const std::exception& error) {
      // The message still names the file: the console says why it is missing.
      WriteConsoleLine(error.what());
    }
    sessionMessage_ = "Error start WRP Session, check log for more details \n" + name;
  }
  DeliverResult();
}

void TWRPStartThread::DeliverResult() {
  deliveryDone_ = true;
  // After the GUI loop has ended the delivery returns at once without running the handler, and
  // the thread goes on to end the session.
  Synchronize([this] { ThreadGotUrl(this); });
}

void StartWRPThread(const std::string& url, const std::string& clientId) {
  WRPThread = std::make_unique<TWRPStartThread>(url, clientId);
  WRPThread->Start();
}

void StopWRPThread() {
  if (WRPThread) {
    WRPThread->StopThread();
  }
}

void ReleaseWRPThread() {
  if (!WRPThread) {
    return;
  }
  WRPThread->StopThread();
  WRPThread->WaitFor(); // in the GUI thread this keeps running the GUI call queue
  WRPThread.reset();
}

void ThreadGotUrl(TWRPStartThread* sender) {
  if (OnWRPThreadEvent) {
    OnWRPThreadEvent(sender);
  }
}

} // namespace orvani
