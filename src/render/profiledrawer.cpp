#include "render/profiledrawer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace orvani::render {

namespace {

constexpr const char* kPrefix = "orvani-render-";
constexpr const char* kLockName = "/in-use.lock";

// Whether the drawer may be in use: its lock is held, or it has none (a drawer being made, or
// one of a server that locks no drawer, whose age tells nothing: a drawer's time changes only
// when an entry of its own comes or goes).
bool InUse(const std::string& drawer) {
  const int fd = ::open((drawer + kLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return true;
  }
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

} // namespace

std::string ProfileDrawerParent() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
}

TProfileDrawer::TProfileDrawer() {
  std::string pattern = ProfileDrawerParent() + "/" + kPrefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("Cannot make a profile drawer for Chromium: " +
                             std::string(std::strerror(errno)));
  }
  path_ = name.data();
  // Locked under another name first: a lock file is never seen unlocked in a drawer in use.
  const std::string making = path_ + kLockName + ".new";
  lockFd_ = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0 ||
      ::rename(making.c_str(), (path_ + kLockName).c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    throw std::runtime_error("Cannot lock the profile drawer " + path_ + ": " + why);
  }
}

TProfileDrawer::~TProfileDrawer() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  ::close(lockFd_);
}

int RemoveStaleProfileDrawers(const std::string& parent) {
  int removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const std::string path = entry.path().string();
    struct stat info {};
    if (!entry.path().filename().string().starts_with(kPrefix) ||
        ::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        InUse(path)) {
      continue;
    }
    std::error_code failed;
    std::filesystem::remove_all(path, failed);
    if (failed) {
      std::cout << "orvani-render: cannot remove the profile drawer of an earlier run " << path
                << ": " << failed.message() << std::endl;
    } else {
      std::cout << "orvani-render: removed the profile drawer of an earlier run " << path
                << std::endl;
      ++removed;
    }
  }
  return removed;
}

} // namespace orvani::render
