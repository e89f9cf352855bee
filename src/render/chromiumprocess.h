// One run of headless Chromium: started with a fresh profile in a private temporary drawer and
// driven over --remote-debugging-pipe (fds 3 and 4), so no debugging port is ever opened. The
// drawer and the process go away with the object.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

#include "render/devtoolsconnection.h"

namespace orvani::render {

class TProfileDrawer;

class TChromiumProcess {
public:
  // Starts Chromium and waits until it answers. Raises std::runtime_error when it cannot be
  // started or does not answer.
  explicit TChromiumProcess(const std::string& chromiumPath);
  // Ends the process (SIGTERM, then SIGKILL after a short while) and removes the profile.
  ~TChromiumProcess();
  TChromiumProcess(const TChromiumProcess&) = delete;
  TChromiumProcess& operator=(const TChromiumProcess&) = delete;

  TDevToolsConnection& DevTools() { return *devTools_; }
  pid_t Pid() const { return pid_; }
  // The browser's profile drawer (its --user-data-dir).
  const std::string& ProfileDrawer() const { return profileDrawer_; }
  // The drawer where downloads of the browser go (inside the profile drawer).
  const std::string& DownloadDrawer() const { return downloadDrawer_; }
  bool Alive() const { return !devTools_->Closed(); }

private:
  void End();
  // Waits for the ended process (at once, or after a kill when it lingers) so that it leaves no
  // zombie behind while tabs still hold this object; once.
  void Reap();

  std::mutex reapMutex_;
  pid_t pid_ = -1; // -1 once reaped
  std::unique_ptr<TProfileDrawer> drawer_;
  std::string profileDrawer_;
  std::string downloadDrawer_;
  std::unique_ptr<TDevToolsConnection> devTools_;
};

} // namespace orvani::render
