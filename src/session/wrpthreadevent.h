// The start result handler that the main window runs when the session start thread has an
// answer, apart from the windows: it takes the server over, or shows why the start failed and
// ends the program. The windows take part through TSessionWindows, the message box goes through
// the requesters (platform/requesters.h).
#pragma once

#include <string>

namespace orvani {

class TWRPStartThread;

// What the start result handler asks of the windows. The main window implements it, together
// with its waiting window (TLoadingPageWin) and its secure-connection indicator. Every call runs
// in the GUI thread.
class TSessionWindows {
public:
  virtual ~TSessionWindows() = default;

  // Tells the GUI application loop to end (the program then ends).
  virtual void EndApplication() = 0;
  // Closes the waiting window "Starting WRP Session, Please Wait".
  virtual void CloseWaitingWindow() = 0;
  // Ends the main window's busy state, set while it waited for a server.
  virtual void WakeMainWindow() = 0;
  // Sets the secure-connection indicator (TSSLDisplay's SetIsSSLOn).
  virtual void SetSSLIndicator(bool isSSLOn) = 0;
  // Puts url into the URL field and acknowledges the field as Return would (UrlAck).
  virtual void EnterUrl(const std::string& url) = 0;
};

// The main window's WRPThreadEvent. When the distributor started a session and named a server,
// sets OrvaniBaseURL ("https://" or "http://" + ServerAddr, as UseSSL says) and
// OrvaniServerToken, sets the indicator to UseSSL, closes the waiting window, wakes the main
// window and loads NextUrlToLoad if there is one. Otherwise, when sender is the session start
// thread, shows its SessionMessage in a message box ("Message", "_OK") and, once that is closed,
// ends the application; then closes the waiting window and wakes the main window without loading
// anything.
void WRPThreadEvent(TSessionWindows& windows, TWRPStartThread* sender);

} // namespace orvani
