// Local nodes as child processes.
#include "distributor/localnodes.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/runprogram.h"

// Runs nodes as child processes and learns their addresses from what they print. The constructor
// spawns each child with a reader thread of its own, then waits on changed_ until every child has
// named both addresses or closed its output. ReadOutput fills in the node's fields under mutex_,
// which also guards the copies that Nodes returns. StopAll signals all children, reaps each one
// and then joins its reader, which ends when the pipe does.
extern char** environ;

namespace orvani::distributor {

namespace {

// What follows this prefix is a bare host and port, while kInterface stops before the scheme, so
// its rest is a whole URL.
constexpr const char* kListening = "orvani-render listening on http://";
constexpr const char* kInterface = "orvani-render node interface on ";

// The text after prefix up to the end of the line, "" when line does not begin with it.
std::string After(const std::string& line, const char* prefix) {
  return line.starts_with(prefix) ? line.substr(std::strlen(prefix)) : "";
}

// Starts path with arguments and the environment plus extra; its standard output goes into a
// pipe whose reading end is returned in outFd. The child gets SIGTERM when this process ends.
pid_t Spawn(const std::string& path, const std::vector<std::string>& arguments,
            const std::string& extraEnvironment, int& outFd) {
  // All strings and pointer arrays are built before the fork, because allocating memory in the
  // child is not async-signal-safe. argv points into words, which must not change until execve.
  std::vector<std::string> words = {path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> env = {extraEnvironment};
  for (char** e = environ; *e != nullptr; ++e) {
    // Drops an inherited secret, so that the child does not get two entries of that name.
    if (!std::string(*e).starts_with("ORVANI_NODE_SECRET=")) {
      env.emplace_back(*e);
    }
  }
  std::vector<char*> envp;
  for (std::string& e : env) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);
  int pipeFds[2];
  // Close-on-exec keeps both ends out of children started later; a stray writing end there would
  // keep a reader from seeing the end of output. The copy that dup2 puts on standard output lacks
  // the flag and survives execve.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent ended before prctl took effect, no death signal would come. The child then has
    // another parent and leaves by itself.
    if (getppid() != parent) {
      _exit(127);
    }
    dup2(pipeFds[1], STDOUT_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    sigset_t none;
    sigemptyset(&none);
    // A blocked mask passes through fork and execve, and main blocks the stop signals before it
    // starts nodes. Without this, SIGTERM could stay pending in the node.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve failed. The exit closes the pipe, which the reader takes as the end
    // of output.
    _exit(127);
  }
  // The parent must give up its writing end, or read would never report the end of output.
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  }
  outFd = pipeFds[0];
  return pid;
}

} // namespace

// Held by unique_ptr, so the reference a reader thread keeps stays valid while children_ grows.
struct TLocalNodes::TChild {
  TLocalNode Node;
  // Ends the constructor's wait early for a child that dies while starting.
  bool OutputEnded = false;
  std::thread Reader;
};

TLocalNodes::TLocalNodes(int count, const std::string& renderPath, const std::string& secret,
                         const std::vector<std::string>& extraArguments) {
  std::vector<std::string> arguments = {"--port", "0", "--node-port", "0"};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  for (int n = 1; n <= count; ++n) {
    auto child = std::make_unique<TChild>();
    child->Node.Number = n;
    int fd = -1;
    // Linux ties the parent-death signal to the thread that forked, so nodes have to be started
    // from a thread that outlives them.
    child->Node.Pid = Spawn(renderPath, arguments, "ORVANI_NODE_SECRET=" + secret, fd);
    TChild& c = *child;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      children_.push_back(std::move(child));
    }
    c.Reader = std::thread([this, &c, fd] { ReadOutput(c, fd); });
  }
  auto up = [](const TChild& c) {
    return !c.Node.InterfaceUrl.empty() && !c.Node.ClientAddress.empty();
  };
  std::unique_lock<std::mutex> lock(mutex_);
  // The minute covers all nodes together. A child whose output ended counts as settled here, and
  // the loop below then reports it if an address is missing.
  changed_.wait_for(lock, std::chrono::minutes(1), [&] {
    return std::all_of(children_.begin(), children_.end(),
                       [&](const auto& c) { return up(*c) || c->OutputEnded; });
  });
  for (const auto& c : children_) {
    if (!up(*c)) {
      const int number = c->Node.Number;
      // StopAll joins the readers, and they need mutex_ to finish, so holding it would deadlock.
      // The call is needed because a constructor that throws does not run the destructor.
      lock.unlock();
      StopAll();
      throw std::runtime_error("Local node " + std::to_string(number) + " (" + renderPath +
                               ") did not come up");
    }
  }
}

TLocalNodes::~TLocalNodes() {
  StopAll();
}

void TLocalNodes::StopAll() {
  // Signals every child before waiting for one, so they shut down side by side.
  for (const auto& c : children_) {
    kill(c->Node.Pid, SIGTERM);
  }
  for (const auto& c : children_) {
    int status = 0;
    // waitpid gives 0 while the child runs: 100 rounds of 0.1 s make about 10 s. Once the child is
    // reaped here, the next waitpid gives -1 and SIGKILL is skipped.
    for (int i = 0; i < 100 && waitpid(c->Node.Pid, &status, WNOHANG) == 0; ++i) {
      usleep(100000);
    }
    if (waitpid(c->Node.Pid, &status, WNOHANG) == 0) {
      kill(c->Node.Pid, SIGKILL);
      waitpid(c->Node.Pid, &status, 0);
    }
    if (c->Reader.joinable()) {
      c->Reader.join();
    }
  }
}

void TLocalNodes::ReadOutput(TChild& child, int fd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) {
        continue;
      }
      break;
    }
    pending.append(buffer, static_cast<size_t>(got));
    // One read may end inside a line or hold several. After "ab\ncd" the line "ab" is handled and
    // "cd" waits in pending for its newline.
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      std::cout << "node " << child.Node.Number << ": " << line << std::endl;
      std::lock_guard<std::mutex> lock(mutex_);
      if (std::string address = After(line, kListening); !address.empty()) {
        child.Node.ClientAddress = address;
      } else if (std::string url = After(line, kInterface); !url.empty()) {
        child.Node.InterfaceUrl = url;
      }
      changed_.notify_all();
    }
  }
  close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  child.OutputEnded = true;
  changed_.notify_all();
}

std::vector<TLocalNode> TLocalNodes::Nodes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TLocalNode> nodes;
  for (const auto& c : children_) {
    nodes.push_back(c->Node);
  }
  return nodes;
}

std::string TLocalNodes::FindRender() {
  std::error_code error;
  // The link names the running program itself. If it cannot be read, both candidates are skipped
  // and PATH decides; for /opt/build/distributor/x the first candidate is
  // /opt/build/render/orvani-render.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  for (const char* relative : {"../render/orvani-render", "orvani-render"}) {
    const std::filesystem::path candidate = self.parent_path() / relative;
    if (!error && access(candidate.c_str(), X_OK) == 0) {
      return std::filesystem::weakly_canonical(candidate).string();
    }
  }
  return FindProgram("orvani-render");
}

} // namespace orvani::distributor
