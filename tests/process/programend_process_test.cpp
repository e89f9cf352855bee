// The whole program at its end: two copies sharing one program drawer keep each other's
// bookmarks, an end signal or a lost display removes the temporary drawer, and a quit whose
// settings cannot be written (under a file-size limit) shows the message and then ends the program,
// leaving no partial file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "support/childprocess.h"
#include "support/distributordouble.h"
#include "support/programscratch.h"
#include "support/wholefile.h"
#include "support/wrpserverdouble.h"
#include "support/xdesktop.h"
#include "support/xvfb.h"

namespace orvani::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Entries of a directory, by name.
std::vector<std::string> EntriesOf(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ProgramEnd : public ::testing::Test {
protected:
  void SetUp() override {
    environment_ =
        scratch_.Environment({"QT_QPA_PLATFORM=offscreen", "ORVANI_PRINT_STARTUP_TIME=1"});
  }

  std::unique_ptr<TChildProcess> StartOrvani() {
    auto orvani = std::make_unique<TChildProcess>(
        ORVANI_EXE, std::vector<std::string>{"WRPSERVER=" + server_.BaseUrl()}, environment_);
    EXPECT_TRUE(orvani->WaitForOutput("Main window shown\n", 60s)) << orvani->Output();
    return orvani;
  }

  // One command through orvani-rx; its exit code.
  int Rx(const std::string& port, const std::vector<std::string>& words) {
    std::vector<std::string> args{port};
    args.insert(args.end(), words.begin(), words.end());
    TChildProcess rx(ORVANI_RX_EXE, args, environment_);
    int exitCode = -1;
    EXPECT_TRUE(rx.WaitForExit(60s, exitCode));
    lastRxOutput_ = rx.Output();
    return exitCode;
  }

  bool StatusBecomes(const std::string& port, const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Rx(port, {"GETSTATUS"}) == 0 && lastRxOutput_ == wanted + "\n") {
        return true;
      }
    }
    return false;
  }

  // Loads a page through the port, so that its picture lands in the temporary drawer.
  void LoadAPage(const std::string& port) {
    ASSERT_EQ(Rx(port, {"URL", "http://example.com/page"}), 0);
    ASSERT_TRUE(server_.WaitForRequests(++pagesLoaded_, "/img/"));
    ASSERT_TRUE(StatusBecomes(port, "Idle"));
  }

  TProgramScratch scratch_;
  std::vector<std::string> environment_;
  TWrpServerDouble server_;
  std::string lastRxOutput_;
  size_t pagesLoaded_ = 0;
};

TEST_F(ProgramEnd, TwoCopiesSharingADrawerKeepEachOthersBookmarks) {
  WriteWholeFile(scratch_.Home("Bookmarks.dat"), "Shared\thttp://shared.example/\n");
  auto first = StartOrvani();
  ASSERT_TRUE(StatusBecomes("ORVANI.1", "Idle"));
  auto second = StartOrvani();
  ASSERT_TRUE(StatusBecomes("ORVANI.2", "Idle"));

  // The first copy creates a bookmark: it writes the file at once.
  const std::string withNew = "Shared\thttp://shared.example/\nNew\thttp://new.example/\n";
  WriteWholeFile(scratch_.Home("Bookmarks.dat"), withNew);

  // The second copy changed nothing: its end leaves the file alone.
  EXPECT_EQ(Rx("ORVANI.2", {"QUIT"}), 0);
  int exitCode = -1;
  ASSERT_TRUE(second->WaitForExit(60s, exitCode));
  EXPECT_EQ(exitCode, 0) << second->Output();
  EXPECT_EQ(ReadWholeFile(scratch_.Home("Bookmarks.dat")), withNew);

  EXPECT_EQ(Rx("ORVANI.1", {"QUIT"}), 0);
  ASSERT_TRUE(first->WaitForExit(60s, exitCode));
  EXPECT_EQ(exitCode, 0) << first->Output();
  EXPECT_EQ(ReadWholeFile(scratch_.Home("Bookmarks.dat")), withNew);
}

TEST_F(ProgramEnd, AnEndSignalEndsTheProgramAndRemovesTheTemporaryDrawer) {
  for (int signalNumber : {SIGTERM, SIGINT}) {
    auto orvani = StartOrvani();
    LoadAPage("ORVANI.1");
    ASSERT_EQ(EntriesOf(scratch_ / "tmp").size(), 1u); // the drawer of this run, with the picture
    orvani->Signal(signalNumber);
    int exitCode = -1;
    ASSERT_TRUE(orvani->WaitForExit(60s, exitCode)) << "signal " << signalNumber;
    EXPECT_EQ(exitCode, 128 + signalNumber) << orvani->Output();
    EXPECT_TRUE(EntriesOf(scratch_ / "tmp").empty()) << "signal " << signalNumber;
    EXPECT_FALSE(fs::exists(scratch_ / "run/orvani-ports/ORVANI.1"));
  }
}

// Qt ends the process with exit() when the X connection breaks: the temporary drawer and the
// scripting port go all the same.
TEST_F(ProgramEnd, ALostDisplayStillRemovesTheTemporaryDrawerAndThePort) {
  TXvfb xvfb(800, 600);
  ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start: " << xvfb.Output();
  environment_ = scratch_.Environment(
      {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb.Display(), "ORVANI_PRINT_STARTUP_TIME=1"});
  auto orvani = StartOrvani();
  LoadAPage("ORVANI.1");
  ASSERT_EQ(EntriesOf(scratch_ / "tmp").size(), 1u);
  ASSERT_TRUE(fs::exists(scratch_ / "run/orvani-ports/ORVANI.1"));
  xvfb.Kill();
  int exitCode = -1;
  ASSERT_TRUE(orvani->WaitForExit(60s, exitCode));
  EXPECT_NE(exitCode, 0) << orvani->Output();
  EXPECT_TRUE(EntriesOf(scratch_ / "tmp").empty());
  EXPECT_FALSE(fs::exists(scratch_ / "run/orvani-ports/ORVANI.1"));
}

// A distributor that takes the start and the end and answers neither: Quit while the start waits
// hides the windows at once and ends the program within the end's bound (10 s), not after the
// sum of every request's own time-out.
TEST_F(ProgramEnd, QuitWhileTheDistributorIsSilentHidesTheWindowsAndEndsInBoundedTime) {
  TDistributorDouble distributor;
  distributor.SetStart(202, TDistributorDouble::AnswerXml("127.0.0.1:9", "t"),
                       TDistributorDouble::TAnswerMode::Silent);
  distributor.SetEnd(200, TDistributorDouble::TAnswerMode::Silent);
  WriteWholeFile(scratch_.Home("services.conf"),
                 "DistributorHttpsUrl=" + distributor.BaseUrl() +
                     "\nDistributorHttpUrl=" + distributor.BaseUrl() + "\n");
  TXvfb xvfb(800, 600);
  ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start: " << xvfb.Output();
  environment_ = scratch_.Environment(
      {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb.Display(), "ORVANI_PRINT_STARTUP_TIME=1"});
  TChildProcess orvani(ORVANI_EXE, {}, environment_);
  ASSERT_TRUE(orvani.WaitForOutput("Main window shown\n", 60s)) << orvani.Output();
  ASSERT_TRUE(distributor.WaitForCount("PUT", 1));

  const auto quitAt = std::chrono::steady_clock::now();
  EXPECT_EQ(Rx("ORVANI.1", {"QUIT"}), 0);
  // The end waits for the silent DELETE now; no window of the program is on the screen.
  ASSERT_TRUE(distributor.WaitForCount("DELETE", 1));
  EXPECT_TRUE(orvani.Running());
  TChildProcess search("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "."},
                       environment_);
  int exitCode = -1;
  ASSERT_TRUE(search.WaitForExit(60s, exitCode));
  EXPECT_EQ(search.Output(), "") << "windows still shown while the program ends";

  ASSERT_TRUE(orvani.WaitForExit(60s, exitCode));
  const auto took = std::chrono::steady_clock::now() - quitAt;
  EXPECT_EQ(exitCode, 0) << orvani.Output();
  EXPECT_LT(took, 20s) << orvani.Output();
  EXPECT_EQ(distributor.Count("DELETE"), 1);
}

// Sets the file-size limit while it lives; a program started meanwhile keeps it.
class TChildFileSizeLimit {
public:
  explicit TChildFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TChildFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
  TChildFileSizeLimit(const TChildFileSizeLimit&) = delete;
  TChildFileSizeLimit& operator=(const TChildFileSizeLimit&) = delete;

private:
  struct rlimit old_ {};
};

TEST_F(ProgramEnd, QuitWhoseSettingsCannotBeWrittenShowsTheMessageAndEnds) {
  TXDesktop desktop;
  ASSERT_FALSE(desktop.Display().empty()) << desktop.Output();
  environment_ = scratch_.Environment(
      {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + desktop.Display(), "ORVANI_PRINT_STARTUP_TIME=1"});
  // A settings file larger than the limit the program runs under: rewriting it must fail.
  const std::string settings = "[Pathes]\nKinevo=" + std::string(6000, 'k') + "\n";
  WriteWholeFile(scratch_.Home("Orvani.ini"), settings);
  std::unique_ptr<TChildProcess> orvani;
  {
    TChildFileSizeLimit limit(4096);
    orvani = std::make_unique<TChildProcess>(
        ORVANI_EXE, std::vector<std::string>{"WRPSERVER=" + server_.BaseUrl()}, environment_);
  }
  ASSERT_TRUE(orvani->WaitForOutput("Main window shown\n", 60s)) << orvani->Output();
  LoadAPage("ORVANI.1");
  // Quit writes the settings when they changed or when their file is gone: it is gone here.
  fs::remove(scratch_.Home("Orvani.ini"));

  // QUIT is answered once the close handler has run, which shows the message first.
  TChildProcess quit(ORVANI_RX_EXE, {"ORVANI.1", "QUIT"}, environment_);
  // The message is up; the user closes it.
  ASSERT_TRUE(desktop.PressKeyInWindow("Message", "Return")) << orvani->Output();
  int exitCode = -1;
  EXPECT_TRUE(quit.WaitForExit(60s, exitCode));
  ASSERT_TRUE(orvani->WaitForExit(60s, exitCode)) << "the program went on after the message";
  EXPECT_EQ(exitCode, 0) << orvani->Output();
  EXPECT_FALSE(fs::exists(scratch_.Home("Orvani.ini")));
  for (const std::string& name : EntriesOf(scratch_.Home(""))) {
    EXPECT_EQ(name.rfind("Orvani.ini.", 0), std::string::npos) << "stray file " << name;
  }
  EXPECT_TRUE(EntriesOf(scratch_ / "tmp").empty());
  EXPECT_FALSE(fs::exists(scratch_ / "run/orvani-ports/ORVANI.1"));
}

} // namespace
} // namespace orvani::test
