#include "render/chromiumprocess.h"

#include "render/profiledrawer.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvani::render {

namespace {

// Moves fd to a number above 4 so that the dup2 calls of the child cannot overwrite it.
int AboveFour(int fd) {
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 5);
  ::close(fd);
  return moved;
}

// The command line: headless, driven over the pipe, with a fresh profile and nothing running
// that a server does not need.
std::vector<std::string> ChromiumArguments(const std::string& chromiumPath,
                                           const std::string& profileDrawer) {
  std::vector<std::string> args = {
      chromiumPath, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--disable-default-apps", "--disable-extensions", "--mute-audio", "--hide-scrollbars",
      "--disable-smooth-scrolling", // keys scroll at once
      // Without these every browser context (one per client) gets a renderer of its own for
      // the omnibox popups of a window nobody sees, about 40 MiB each.
      "--disable-features=WebUIOmniboxAimPopup,WebUIOmniboxPopup,"
      "WebUIOmniboxFullPopup",
      "--remote-debugging-pipe", "--user-data-dir=" + profileDrawer};
  if (::geteuid() == 0) {
    args.emplace_back("--no-sandbox"); // Chromium's sandbox refuses to run as root
  }
  args.emplace_back("about:blank");
  return args;
}

} // namespace

TChromiumProcess::TChromiumProcess(const std::string& chromiumPath) {
  // Writing to a browser that has just died must raise an error here, not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  drawer_ = std::make_unique<TProfileDrawer>();
  profileDrawer_ = drawer_->Path();
  downloadDrawer_ = profileDrawer_ + "/downloads";
  ::mkdir(downloadDrawer_.c_str(), 0700);
  // Chromium keeps its own temporary files (the singleton socket drawer among them) under
  // TMPDIR and leaves them there when it ends: inside the profile they go with it.
  const std::string tempDrawer = profileDrawer_ + "/tmp";
  ::mkdir(tempDrawer.c_str(), 0700);

  int toBrowser[2];
  int fromBrowser[2];
  if (::pipe2(toBrowser, O_CLOEXEC) != 0 || ::pipe2(fromBrowser, O_CLOEXEC) != 0) {
    throw std::runtime_error("Cannot make pipes for Chromium");
  }
  toBrowser[0] = AboveFour(toBrowser[0]);
  fromBrowser[1] = AboveFour(fromBrowser[1]);

  std::vector<std::string> args = ChromiumArguments(chromiumPath, profileDrawer_);
  std::vector<char*> argv;
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("TMPDIR=")) {
      environment.emplace_back(*entry);
    }
  }
  environment.push_back("TMPDIR=" + tempDrawer);
  std::vector<char*> envp;
  for (auto& e : environment) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) {
    throw std::runtime_error("Cannot start Chromium: " + std::string(std::strerror(errno)));
  }
  if (pid_ == 0) {
    // The browser reads commands on fd 3 and writes answers on fd 4, and holds the drawer's
    // lock on fd 5 (see profiledrawer.h).
    const int lock = ::fcntl(drawer_->LockFd(), F_DUPFD, 6);
    ::dup2(toBrowser[0], 3);
    ::dup2(fromBrowser[1], 4);
    ::dup2(lock, 5);
    int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    if (std::getenv("ORVANI_RENDER_CHROMIUM_LOG") == nullptr) {
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
    }
    // Nothing else of the server is inherited: a client connection held open by the browser
    // would not end when the server closes it.
    ::close_range(6, ~0U, 0);
    ::setpgid(0, 0); // its helper processes end with it
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(toBrowser[0]);
  ::close(fromBrowser[1]);
  devTools_ = std::make_unique<TDevToolsConnection>(toBrowser[1], fromBrowser[0]);
  // A browser that ends on its own (killed, crashed) closes the pipe: it is reaped then, on the
  // reading thread, not when the last tab of it lets go.
  devTools_->OnClosed([this] { Reap(); });
  try {
    devTools_->Call("Browser.getVersion", TJson::object(), "", std::chrono::seconds(30));
  } catch (const TDevToolsError& e) {
    End(); // a constructor that fails runs no destructor
    throw std::runtime_error("Chromium (" + chromiumPath + ") did not start: " + e.what());
  }
}

TChromiumProcess::~TChromiumProcess() {
  End();
}

void TChromiumProcess::End() {
  {
    std::lock_guard<std::mutex> lock(reapMutex_);
    if (pid_ > 0) {
      ::kill(-pid_, SIGTERM);
      ::kill(pid_, SIGTERM);
    }
  }
  Reap();
  devTools_.reset(); // outside the lock: its reading thread may be reaping
  drawer_.reset();
}

void TChromiumProcess::Reap() {
  std::lock_guard<std::mutex> lock(reapMutex_);
  if (pid_ <= 0) {
    return;
  }
  // Given two seconds to end by itself (looked at without reaping, so that its number still
  // names its group), then killed with what is left of its group and reaped.
  siginfo_t info{};
  for (int i = 0; i < 100; ++i) {
    info.si_pid = 0;
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid == pid_) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(-pid_, SIGKILL); // helpers of a browser that died are orphans of its group
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

} // namespace orvani::render
