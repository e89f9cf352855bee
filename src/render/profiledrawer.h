// The private drawer of one Chromium run (its profile, downloads and temporary files), and the
// clean-up of drawers that earlier runs left behind when they were killed. A drawer is in use
// while its lock file is locked: the server holds the lock, and so does its Chromium, which
// inherits it. The system drops the lock when both have gone, however they ended.
#pragma once

#include <string>

namespace orvani::render {

class TProfileDrawer {
public:
  // Makes a fresh drawer "orvani-render-XXXXXX" (mode 0700) under $TMPDIR (else /tmp) and locks
  // it. Raises std::runtime_error when it cannot.
  TProfileDrawer();
  // Removes the drawer with everything in it.
  ~TProfileDrawer();
  TProfileDrawer(const TProfileDrawer&) = delete;
  TProfileDrawer& operator=(const TProfileDrawer&) = delete;

  const std::string& Path() const { return path_; }
  // The locked file's descriptor, to be inherited by the browser (it is close-on-exec).
  int LockFd() const { return lockFd_; }

private:
  std::string path_;
  int lockFd_ = -1;
};

// The parent drawer of profile drawers: $TMPDIR, else /tmp.
std::string ProfileDrawerParent();

// Removes the drawers of earlier runs under parent: those named like ours, owned by this user,
// with a lock file whose lock nobody holds. A drawer without a lock file is left alone. Each
// removal is a line on stdout; the number removed.
int RemoveStaleProfileDrawers(const std::string& parent);

} // namespace orvani::render
