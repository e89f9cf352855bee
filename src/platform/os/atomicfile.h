// Files that the program rewrites as a whole (settings, bookmarks, the history index, window
// geometry) are replaced atomically: a reader, or a crash half-way, sees the old file or the new
// one, never a mix. Beside that, the small file-descriptor helpers these writers and their readers
// share.
#pragma once

#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace orvani {

// Writes bytes to a temporary file beside path, flushes it to disk and renames it over path. A
// first file gets newFileMode less the umask; a replaced file keeps its access rights, but never
// more than newFileMode allows (the program's files are its user's alone: settings and tool types
// may hold a token). A symbolic link is followed: its target is replaced and the link stays.
// Returns 0, or the errno of the step that failed, in which case the old file is left as it was
// and no temporary file remains.
int ReplaceFileContents(const std::string& path, const std::string& bytes,
                        mode_t newFileMode = 0600);

// Owns an open file descriptor and closes it when it goes out of scope.
class TFileDescriptor {
public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now; false (errno set) when closing reports a failure.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

private:
  int fd_;
};

// Writes all bytes to a file descriptor, going on after interruptions. False (errno set) when a
// write fails.
bool WriteAllBytes(int fd, const std::string& bytes);

} // namespace orvani
