// Starting programs by path: in the background with the output discarded and no shell, and in the
// foreground waiting for the end; the $PATH look-up and the splitting of command settings.
#include "platform/os/runprogram.h"

#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvani {
namespace {

void WriteScript(const std::string& path, const std::string& body) {
  test::WriteWholeFile(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

// Waits up to 10 s for a file to hold a line feed (the end of what a script writes).
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (::access(path.c_str(), R_OK) == 0) {
      const std::string text = test::ReadWholeFile(path);
      if (text.find('\n') != std::string::npos)
        return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "(no file)";
}

TEST(RunDetached, StartsTheFileItselfWithOutputDiscarded) {
  test::TScratchDir dir;
  // A name a shell would split and run as two commands.
  const std::string program = dir / "my player;touch injected";
  WriteScript(program, "echo to-stdout\necho to-stderr >&2\n"
                       "echo \"$# $(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) "
                       "$(readlink /proc/$$/fd/2)\" > \"" +
                           dir.Path() +
                           "/fds\"\n"
                           "ps -o sid= -p $$ | tr -d ' ' > \"" +
                           dir.Path() +
                           "/sid\"\n"
                           "echo $$ >> \"" +
                           dir.Path() + "/sid\"\n");
  const auto start = std::chrono::steady_clock::now();
  RunDetached(program, {});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(WaitForFile(dir / "fds"), "0 /dev/null /dev/null /dev/null\n");
  // The program leads a session of its own.
  const std::string sid = WaitForFile(dir / "sid");
  const size_t lf = sid.find('\n');
  ASSERT_NE(lf, std::string::npos);
  EXPECT_EQ(sid.substr(0, lf) + "\n", sid.substr(lf + 1)) << sid;
  EXPECT_NE(::access((dir / "injected").c_str(), F_OK), 0);
}

TEST(RunDetached, RefusesWhatCannotRun) {
  test::TScratchDir dir;
  EXPECT_THROW(RunDetached(dir / "missing", {}), TRunError);
  EXPECT_THROW(RunDetached(dir.Path(), {}), TRunError);
  test::WriteWholeFile(dir / "plain", "not a program");
  EXPECT_THROW(RunDetached(dir / "plain", {}), TRunError);
}

TEST(RunAndWait, WaitsAndGivesTheExitCode) {
  test::TScratchDir dir;
  WriteScript(dir / "prog", "sleep 0.2\necho \"$1|$2\" > \"$(dirname \"$0\")/out\"\nexit 3\n");
  EXPECT_EQ(RunAndWait(dir / "prog", {"a b", "$HOME"}), 3);
  EXPECT_EQ(test::ReadWholeFile(dir / "out"), "a b|$HOME\n");
  WriteScript(dir / "killed", "kill -9 $$\n");
  EXPECT_EQ(RunAndWait(dir / "killed", {}), 128 + 9);
  EXPECT_THROW(RunAndWait(dir / "missing", {}), TRunError);
}

TEST(FindProgram, LooksAlongThePath) {
  test::TScratchDir dir;
  WriteScript(dir / "tool", "true\n");
  test::WriteWholeFile(dir / "data", "x"); // not executable
  test::TScopedEnv path("PATH", "/nonexistent:" + dir.Path());
  EXPECT_EQ(FindProgram("tool"), dir / "tool");
  EXPECT_EQ(FindProgram("data"), "");
  EXPECT_EQ(FindProgram("missing"), "");
  EXPECT_EQ(FindProgram(dir / "tool"), dir / "tool");
  EXPECT_EQ(FindProgram(""), "");
}

TEST(SplitCommandWords, SplitsAtBlanksAndKeepsQuotedWords) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandWords("mpv --fs  %u"), (V{"mpv", "--fs", "%u"}));
  EXPECT_EQ(SplitCommandWords("\"/opt/my player/run\" -x\t\"\""),
            (V{"/opt/my player/run", "-x", ""}));
  EXPECT_EQ(SplitCommandWords("a;b $(c) `d`"), (V{"a;b", "$(c)", "`d`"}));
  EXPECT_EQ(SplitCommandWords("   "), V{});
}

} // namespace
} // namespace orvani
