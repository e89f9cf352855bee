// The start result handler.
#include "session/wrpthreadevent.h"

#include "app/session.h"
#include "platform/os/requesters.h"
#include "session/wrpstartthread.h"

namespace orvani {

// Turns the outcome of the session start into the global base URL and token, or into a message and
// the program's end, reading WRP while the session thread is held in its delivery.
void WRPThreadEvent(TSessionWindows& windows, TWRPStartThread* sender) {
  if (!WRP || !WRP->Started() || WRP->ServerAddr().empty()) {
    if (sender != nullptr && sender == WRPThread.get()) {
      ShowMessage(sender->SessionMessage());
      windows.EndApplication();
    }
    windows.CloseWaitingWindow();
    windows.WakeMainWindow();
    return;
  }
  OrvaniBaseURL = (UseSSL ? "https://" : "http://") + WRP->ServerAddr();
  OrvaniServerToken = WRP->SessionToken();
  windows.SetSSLIndicator(UseSSL);
  windows.CloseWaitingWindow();
  windows.WakeMainWindow();
  if (!NextUrlToLoad.empty()) {
    // Copied and cleared before EnterUrl, so a later run finds nothing to load again.
    std::string url = NextUrlToLoad;
    NextUrlToLoad.clear();
    windows.EnterUrl(url);
  }
}

} // namespace orvani
