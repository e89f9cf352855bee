// Programs started with posix_spawn: no shell, and no code of ours runs in the child between
// fork and exec, which keeps starting safe in a program with threads.
#include "platform/os/runprogram.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; Spawn passes it on so that the child gets this
// process's environment.
extern char** environ;

namespace orvani {

namespace {

// The argument vector of execv: the program path as its name, then the arguments.
class TArgv {
public:
  // The pointers are taken only once words_ is complete: a growing vector moves its strings, and a
  // short string may keep its characters inside itself, so an earlier pointer would dangle.
  TArgv(const std::string& path, const std::vector<std::string>& arguments) {
    words_.push_back(path);
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    for (std::string& word : words_)
      pointers_.push_back(word.data());
    // A null pointer, not a count, tells exec where the arguments end.
    pointers_.push_back(nullptr);
  }
  char* const* Get() { return pointers_.data(); }

private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// Pairs init with destroy, also when Spawn throws. Copying is deleted because two objects would
// destroy the same actions.
class TSpawnActions {
public:
  TSpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~TSpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  TSpawnActions(const TSpawnActions&) = delete;
  TSpawnActions& operator=(const TSpawnActions&) = delete;
  // Only records the open; it is carried out in the child, which then has /dev/null at descriptor
  // fd.
  void NullTo(int fd, int flags) {
    posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", flags, 0);
  }
  posix_spawn_file_actions_t* Get() { return &actions_; }

private:
  posix_spawn_file_actions_t actions_{};
};

class TSpawnAttributes {
public:
  TSpawnAttributes() { posix_spawnattr_init(&attr_); }
  ~TSpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  TSpawnAttributes(const TSpawnAttributes&) = delete;
  TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;
  posix_spawnattr_t* Get() { return &attr_; }

private:
  posix_spawnattr_t attr_{};
};

pid_t Spawn(const std::string& path, const std::vector<std::string>& arguments,
            TSpawnActions& actions, TSpawnAttributes& attributes) {
  // posix_spawn would also report a missing file, but checking first gives the clearer reason
  // for a path that names a directory.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw TRunError("Cannot start " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    throw TRunError("Cannot start " + path + ": not a program file");
  TArgv argv(path, arguments);
  pid_t pid = -1;
  const int rc =
      ::posix_spawn(&pid, path.c_str(), actions.Get(), attributes.Get(), argv.Get(), environ);
  // posix_spawn returns its error number instead of setting errno, so the reason comes from rc.
  if (rc != 0)
    throw TRunError("Cannot start " + path + ": " + std::strerror(rc));
  return pid;
}

// Reaps the child and turns its status into one number: exit code 3 gives 3, an end by SIGKILL (9)
// gives 137. A waitpid interrupted by a signal is repeated; any other failure gives -1.
int WaitForEnd(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return -1;
  }
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return -1;
}

} // namespace

void RunDetached(const std::string& path, const std::vector<std::string>& arguments) {
  TSpawnActions actions;
  actions.NullTo(STDIN_FILENO, O_RDONLY);
  actions.NullTo(STDOUT_FILENO, O_WRONLY);
  actions.NullTo(STDERR_FILENO, O_WRONLY);
  TSpawnAttributes attributes;
  // The mask and the default set below count only because their flags are set here.
  posix_spawnattr_setflags(attributes.Get(),
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none;
  sigemptyset(&none);
  // A blocked signal stays blocked across exec. Without the empty mask, a program started from a
  // thread that had called BlockStopSignals would begin with SIGINT and SIGTERM blocked.
  posix_spawnattr_setsigmask(attributes.Get(), &none);
  sigset_t all;
  sigfillset(&all);
  // Ignored signals also stay ignored across exec, so they are put back to their default action.
  posix_spawnattr_setsigdefault(attributes.Get(), &all);
  const pid_t pid = Spawn(path, arguments, actions, attributes);
  // Nobody waits for the program, so a small thread of its own takes its exit status when it
  // ends; the process table keeps no zombie of it.
  std::thread([pid] { WaitForEnd(pid); }).detach();
}

int RunAndWait(const std::string& path, const std::vector<std::string>& arguments) {
  TSpawnActions actions;
  actions.NullTo(STDIN_FILENO, O_RDONLY);
  TSpawnAttributes attributes;
  // With no flags set, the program stays in this session and inherits the caller's signal mask.
  const pid_t pid = Spawn(path, arguments, actions, attributes);
  return WaitForEnd(pid);
}

// Tries each directory of the list from left to right and returns the first regular file that this
// process may execute; directories and files without execute permission are passed over.
std::string FindProgram(const std::string& name) {
  if (name.empty())
    return {};
  auto executable = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos)
    return executable(name) ? name : std::string();
  const char* pathVar = std::getenv("PATH");
  const std::string dirs = pathVar != nullptr ? pathVar : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry means the current directory: with PATH ":/bin", the name "ls" is tried as
    // "./ls" and then as "/bin/ls".
    if (dir.empty())
      dir = ".";
    const std::string candidate = dir + "/" + name;
    if (executable(candidate))
      return candidate;
    if (end == std::string::npos)
      return {};
    start = end + 1;
  }
}

// A quote only switches the grouping and is dropped, so a"b c"d gives the one word "ab cd". inWord
// is kept apart from the text so that "" still yields an empty word. An unclosed quote groups
// everything up to the end.
std::vector<std::string> SplitCommandWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : command) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord)
        words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord)
    words.push_back(word);
  return words;
}

} // namespace orvani
