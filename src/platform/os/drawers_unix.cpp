// The program, temporary and download drawers on a Unix system (XDG directories).
#include "platform/os/drawers.h"
#include "platform/os/exitsteps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace orvani {

namespace {

// The value of an environment variable, empty when it is unset.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeDrawer() {
  std::string home = Env("HOME");
  if (!home.empty()) {
    return home;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    return found->pw_dir;
  }
  return "/";
}

std::string JoinPath(const std::string& drawer, const std::string& name) {
  if (name.empty()) {
    return drawer;
  }
  if (!drawer.empty() && drawer.back() == '/') {
    return drawer + name;
  }
  return drawer + "/" + name;
}

std::string ConfigHome() {
  // XDG asks to ignore a relative XDG_CONFIG_HOME.
  std::string config = Env("XDG_CONFIG_HOME");
  if (!config.empty() && config.front() == '/') {
    return config;
  }
  return JoinPath(HomeDrawer(), ".config");
}

// Replaces a leading "$HOME" or "${HOME}" as user-dirs.dirs writes it.
std::string ExpandHome(const std::string& path) {
  for (const char* token : {"${HOME}", "$HOME"}) {
    const std::string t = token;
    if (path.compare(0, t.size(), t) == 0 && (path.size() == t.size() || path[t.size()] == '/')) {
      return HomeDrawer() + path.substr(t.size());
    }
  }
  return path;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

// The value of XDG_DOWNLOAD_DIR in user-dirs.dirs (a shell-style NAME="value" file), or empty.
std::string DownloadDirFromUserDirs() {
  std::ifstream file(JoinPath(ConfigHome(), "user-dirs.dirs"));
  const std::string key = "XDG_DOWNLOAD_DIR=";
  std::string line;
  std::string result;
  while (std::getline(file, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
      continue;
    }
    std::string raw = line.substr(start + key.size());
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) {
      raw.pop_back();
    }
    std::string value;
    bool quoted = !raw.empty() && raw.front() == '"';
    for (size_t i = quoted ? 1 : 0; i < raw.size(); ++i) {
      if (quoted && raw[i] == '"') {
        break;
      }
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        ++i;
      }
      value += raw[i];
    }
    result = value; // as in a shell, the last assignment counts
  }
  return result;
}

void MakeDrawer(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) {
    std::printf("Cannot create the drawer %s: %s\n", path.c_str(), error.message().c_str());
    std::fflush(stdout);
  }
}

// The program drawer holds settings, tool types (perhaps with a token), history and logs: it is
// made 0700, and one of the user's own that others could read is closed to them.
void MakePrivateDrawer(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    MakeDrawer(path); // parents missing: make them, then close the drawer itself
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & 077) != 0 && ::chmod(path.c_str(), st.st_mode & 0700) != 0) {
    std::printf("Cannot make the drawer %s private: %s\n", path.c_str(), std::strerror(errno));
    std::fflush(stdout);
  }
}

bool HasPrefixNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < prefix.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(text[i]) != lower(prefix[i])) {
      return false;
    }
  }
  return true;
}

std::mutex tempMutex;
std::string tempDrawer; // guarded by tempMutex; empty until first use
int tempDrawerExitStep = 0;

// Removes the drawer; tempMutex is held.
void RemoveTempDrawerLocked() {
  if (tempDrawer.empty()) {
    return;
  }
  std::error_code error;
  std::filesystem::remove_all(tempDrawer, error);
  if (error) {
    std::printf("Cannot remove the temporary drawer %s: %s\n", tempDrawer.c_str(),
                error.message().c_str());
    std::fflush(stdout);
  }
  tempDrawer.clear();
}

} // namespace

std::string ProgramDrawer() {
  std::string drawer = Env("ORVANI_HOME");
  if (drawer.empty()) {
    drawer = JoinPath(ConfigHome(), "orvani");
  }
  drawer = WithoutTrailingSlash(drawer);
  MakePrivateDrawer(drawer);
  return drawer;
}

std::string ProgramName() {
  return "Orvani";
}

std::string TempDrawer() {
  std::lock_guard<std::mutex> lock(tempMutex);
  if (tempDrawer.empty()) {
    std::string base = Env("TMPDIR");
    if (base.empty()) {
      base = "/tmp";
    }
    // mkdtemp makes the drawer with mode 0700 under a name nobody else can have taken.
    std::string pattern = JoinPath(WithoutTrailingSlash(base), "orvani-XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
      throw std::system_error(errno, std::generic_category(),
                              "Cannot create the temporary drawer in " + base);
    }
    tempDrawer = name.data();
    // The process may end by exit() past RemoveTempDrawer (a library giving up, as Qt does when
    // the display goes): the drawer goes then too.
    tempDrawerExitStep = AddExitStep([] {
      std::unique_lock<std::mutex> lock(tempMutex, std::try_to_lock);
      if (lock.owns_lock()) {
        RemoveTempDrawerLocked();
      }
    });
  }
  return tempDrawer;
}

void RemoveTempDrawer() {
  std::lock_guard<std::mutex> lock(tempMutex);
  RemoveTempDrawerLocked();
  RemoveExitStep(tempDrawerExitStep);
}

std::string DownloadDrawer() {
  std::string drawer = Env("XDG_DOWNLOAD_DIR");
  if (drawer.empty()) {
    drawer = DownloadDirFromUserDirs();
  }
  drawer = ExpandHome(drawer);
  if (drawer.empty() || drawer.front() != '/') {
    drawer = JoinPath(HomeDrawer(), "Downloads");
  }
  return WithoutTrailingSlash(drawer);
}

std::string ResolvePath(const std::string& path) {
  // Device names compare without regard to case, as AmigaDOS does.
  if (HasPrefixNoCase(path, "T:")) {
    return JoinPath(TempDrawer(), path.substr(2));
  }
  if (HasPrefixNoCase(path, "RAM:")) {
    return JoinPath(DownloadDrawer(), path.substr(4));
  }
  if (HasPrefixNoCase(path, "PROGDIR:")) {
    return JoinPath(ProgramDrawer(), path.substr(8));
  }
  return path;
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return lstat(ResolvePath(path).c_str(), &info) == 0;
}

namespace {

// prefix + number with at least `digits` digits + suffix.
std::string CountedName(const std::string& prefix, long number, int digits,
                        const std::string& suffix) {
  std::string digitText = std::to_string(number);
  if (static_cast<int>(digitText.size()) < digits) {
    digitText.insert(0, static_cast<size_t>(digits) - digitText.size(), '0');
  }
  return prefix + digitText + suffix;
}

} // namespace

std::string CreateFreeTempFile(const std::string& prefix, int digits, const std::string& suffix) {
  const std::string drawer = TempDrawer();
  for (long number = 0;; ++number) {
    const std::string name = CountedName(prefix, number, digits, suffix);
    const int fd = ::open(JoinPath(drawer, name).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return "T:" + name;
    }
    if (errno != EEXIST) {
      throw std::system_error(errno, std::generic_category(), "Cannot create " + name + " in T:");
    }
  }
}

std::string FreeTempName(const std::string& prefix, int digits, const std::string& suffix) {
  const std::string drawer = TempDrawer();
  for (long number = 0;; ++number) {
    const std::string name = CountedName(prefix, number, digits, suffix);
    struct stat info {};
    if (lstat(JoinPath(drawer, name).c_str(), &info) != 0) {
      if (errno == ENOENT) {
        return "T:" + name;
      }
      throw std::system_error(errno, std::generic_category(), "Cannot look at " + name + " in T:");
    }
  }
}

} // namespace orvani
