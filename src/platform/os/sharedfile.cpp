#include "platform/os/sharedfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/os/atomicfile.h"

namespace orvani {

namespace {

void (*readHook)() = nullptr;

// Holds an exclusive flock on the lock file while it lives. flock locks belong to the open file,
// so two copies, and two threads of one copy with their own descriptors, exclude each other.
class TDrawerLock {
public:
  explicit TDrawerLock(const std::string& lockName)
      : file_(::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (file_.Get() < 0)
      return;
    while (::flock(file_.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  // Closing the descriptor releases the lock.

private:
  TFileDescriptor file_;
};

} // namespace

TSharedFileState ReadSharedFile(const std::string& path) {
  TSharedFileState state;
  TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    state.Read = errno == ENOENT ? TSharedFileRead::Missing : TSharedFileRead::Unreadable;
    state.Error = errno;
    return state;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      state.Read = TSharedFileRead::Unreadable;
      state.Error = errno;
      state.Text.clear();
      return state;
    }
    if (n == 0)
      break;
    state.Text.append(buffer, static_cast<std::size_t>(n));
  }
  state.Read = TSharedFileRead::Read;
  return state;
}

std::string SharedFileLockName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "Orvani.lock";
}

int UpdateSharedFile(
    const std::string& path,
    const std::function<std::optional<std::string>(const TSharedFileState&)>& merge) {
  TDrawerLock lock(SharedFileLockName(path));
  const std::optional<std::string> bytes = merge(ReadSharedFile(path));
  if (readHook != nullptr)
    readHook();
  return bytes ? ReplaceFileContents(path, *bytes) : 0;
}

void SetSharedFileReadHook(void (*hook)()) {
  readHook = hook;
}

} // namespace orvani
