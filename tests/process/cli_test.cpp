// The orvani executable answers "--help" and "--version" on standard output and ends with 0,
// without a display and without starting anything; without a display it says so plainly.
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/scratchdir.h"
#include "support/wholefile.h"

namespace {

// Starts the real executable as a child process with a bare environment and checks its exit code
// and its output. RunOrvani sends the child's output into a pipe, reads the pipe to its end and
// only then collects the exit status. Each run gets a fresh scratch directory as home, so anything
// the program leaves there can be seen. An ExitCode of -1 means there was no normal end: the pipe
// failed or a signal ended the child.
struct TRunResult {
  int ExitCode = -1;
  std::string Output;
};

// Runs the program with arguments and an environment of only PATH, HOME and ORVANI_HOME (and
// extra): no display, no QT_QPA_PLATFORM. Collects standard output, and standard error with it
// when withErrors.
TRunResult RunOrvani(const std::vector<std::string>& arguments, const std::string& home,
                     const std::vector<std::string>& extra = {}, bool withErrors = false) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  std::vector<std::string> environment{"PATH=/usr/bin:/bin", "HOME=" + home, "ORVANI_HOME=" + home};
  environment.insert(environment.end(), extra.begin(), extra.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    if (withErrors) {
      ::dup2(pipeFds[1], STDERR_FILENO);
    }
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> argv{const_cast<char*>(ORVANI_EXE)};
    for (const std::string& argument : arguments) {
      // The pointers borrow the caller's strings, which stay alive until execve replaces the
      // process image.
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    ::execve(ORVANI_EXE, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  TRunResult result;
  char buffer[4096];
  for (;;) {
    // Reading comes before waitpid because a child that fills the pipe would block, and waiting
    // for it first would never return. The end of input arrives once every write end is closed,
    // including the parent's own copy.
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    result.Output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit code of 127 comes from the child's _exit when execve could not start the program.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(Cli, VersionIsPrintedWithoutADisplay) {
  orvani::test::TScratchDir home;
  const TRunResult run = RunOrvani({"--version"}, home.Path());
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "Orvani 0.7 (02.12.2026)\n");
  EXPECT_TRUE(std::filesystem::is_empty(home.Path())) << "nothing was started";
}

TEST(Cli, HelpIsPrintedWithoutADisplay) {
  orvani::test::TScratchDir home;
  // The setting stands before the option, so the program has to find --help behind other
  // arguments.
  const TRunResult run = RunOrvani({"WRPSERVER=http://127.0.0.1:1", "--help"}, home.Path());
  EXPECT_EQ(run.ExitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // output begins with the usage line.
  EXPECT_EQ(run.Output.rfind("Usage: orvani [NAME=VALUE ...] [URL]\n", 0), 0u) << run.Output;
  EXPECT_NE(run.Output.find("WRPSERVER=URL"), std::string::npos);
  EXPECT_NE(run.Output.find("--version"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(home.Path())) << "nothing was started";
}

TEST(Cli, WithoutADisplaySaysSoPlainlyAndEndsAsOtherStartFailures) {
  struct Case {
    std::vector<std::string> Environment;
    std::string Said;
  };
  const Case cases[] = {
      {{}, "Orvani: no display found (DISPLAY is not set).\n"},
      // A display number no server answers on.
      {{"DISPLAY=:32123"},
       "Orvani: no display found: the X display \":32123\" named in DISPLAY does not answer.\n"},
  };
  for (const Case& c : cases) {
    orvani::test::TScratchDir home;
    // Standard error is collected too, so the message is found on whichever stream it is written
    // to.
    const TRunResult run =
        RunOrvani({"WRPSERVER=http://127.0.0.1:1"}, home.Path(), c.Environment, true);
    EXPECT_EQ(run.ExitCode, 5) << run.Output; // as without a network
    EXPECT_NE(run.Output.find(c.Said), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("DISPLAY=:0"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("Reinstalling"), std::string::npos) << run.Output;
  }
}

} // namespace
