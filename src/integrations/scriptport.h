// The program's own scripting commands "URL", "GETSTATUS" and "TOFRONT" on the application's
// scripting port, and the small interface of the main window they act on.
#pragma once

#include "platform/os/arexxhost.h"

#include <string>
#include <vector>

namespace orvani {

// What the scripting commands need of the main window; TMainWindow implements it. Every member is
// called in the GUI thread.
class TScriptTarget {
public:
  virtual ~TScriptTarget() = default;
  // True while a page request is in progress (from its start until its result has been handled).
  virtual bool RequestInProgress() const = 0;
  // True once the rendering server is known (OrvaniBaseURL set); false while the session is
  // still being started.
  virtual bool ServerKnown() const = 0;
  // True while a URL is kept in NextUrlToLoad.
  virtual bool UrlQueued() const = 0;
  // Puts url into UrlField and confirms the field as if the user had pressed Return (UrlAck).
  virtual void EnterUrl(const std::string& url) = 0;
  // Keeps url in NextUrlToLoad, to be loaded when the running request has finished; replaces a
  // URL kept before.
  virtual void QueueUrl(const std::string& url) = 0;
  // Brings the main window in front of the other windows.
  virtual void BringToFront() = 0;
};

// "URL URL/A": loads the URL like a typed entry when no request runs and the server is known,
// else queues it (the session result loads it once the server is known). Without an
// argument array it does nothing. Always returns 0.
int ARexxUrlEvent(TScriptTarget& sender, const TRexxArgs* args, std::string& result);
// "GETSTATUS": result "Busy" while a page request is in progress or a URL waits for the session to
// start, else "Idle". Returns 0.
int ARexxStatusEvent(TScriptTarget& sender, const TRexxArgs* args, std::string& result);
// "TOFRONT": brings the main window to the front. Returns 0.
int ARexxToFrontEvent(TScriptTarget& sender, const TRexxArgs* args, std::string& result);

// The command table of the program, bound to the window the commands act on.
std::vector<TARexxCmd> OrvaniRexx(TScriptTarget& target);

// Installs OrvaniRexx(target) on the application's host (ApplicationARexxHost), replacing the
// table installed before. The main window calls it each time it is shown; the table refers to
// target until it is replaced or cleared, so a window that goes away first clears it with
// ApplicationARexxHost().ClearCommands().
void SetARexxCmds(TScriptTarget& target);

} // namespace orvani
