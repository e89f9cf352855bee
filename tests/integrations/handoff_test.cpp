// Handing pages to the video player and the map viewer: the command each program's port gets,
// starting a program by its path, and the time limits of a program that never opens its port.
#include "integrations/handoff.h"

#include "platform/os/ports.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/wholefile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvani {
namespace {

// Checks how a page reaches a helper program over a named port, and what happens when the port is
// missing, slow or never opens. The fixture gives the tests a scratch port directory, so ports
// opened here and lookups through options meet there. A recording port stores incoming commands, a
// small script stands in for a program that opens no port, and the scripted requesters hold the
// messages the user would have seen. Tests shorten limits or replace the clock through options
// before they call the hand-off functions.
class HandOffTest : public ::testing::Test {
protected:
  HandOffTest() { options.PortDirectory = ports.Path(); }

  // Opens a port "<base>.1" in the test's port directory that records every command.
  std::unique_ptr<TPortServer> OpenRecordingPort(const std::string& base) {
    TPortServerOptions portOptions;
    portOptions.Directory = ports.Path();
    return std::make_unique<TPortServer>(
        base,
        [this](const std::string& line) {
          // The handler may run on a thread of the port server while the test body reads, so
          // writing and copying the list both take the mutex.
          std::lock_guard<std::mutex> lock(mutex);
          received.push_back(line);
          return TPortReply{5, "ignored"};
        },
        portOptions);
  }
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  }
  // A program that writes where its output goes into "started" and ends without a port.
  std::string PortlessProgram() {
    // The blank and the semicolon are deliberate: a command line passed through a shell would
    // break at them, and the script would not run.
    const std::string path = files / "no port;program";
    // In the command substitution $$ is still the script's own process, so the link read is the
    // script's standard output and not the substitution's pipe. The result goes to a temporary
    // name and is then renamed, so a waiting test cannot read a half-written file.
    test::WriteWholeFile(path, "#!/bin/sh\necho hello\necho \"$(readlink /proc/$$/fd/1)\" > \"" +
                                   files.Path() + "/started.tmp\"\nmv \"" + files.Path() +
                                   "/started.tmp\" \"" + files.Path() + "/started\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::string WaitForStarted() {
    // Polls for at most 500 times 20 ms, about 10 seconds, because the script runs on its own and
    // may finish after the hand-off has returned.
    for (int i = 0; i < 500 && ::access((files / "started").c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ::access((files / "started").c_str(), F_OK) == 0 ? test::ReadWholeFile(files / "started")
                                                            : "(not started)";
  }

  test::TScratchDir ports;
  test::TScratchDir files;
  test::TScriptedRequesters requesters;
  THandOffOptions options;
  std::mutex mutex;
  std::vector<std::string> received;
};

TEST_F(HandOffTest, ProgramsAndTheirLimits) {
  const THandOffProgram kinevo = KinevoProgram("/p/k");
  EXPECT_EQ(kinevo.PortName, "KINEVO.1");
  EXPECT_EQ(kinevo.Path, "/p/k");
  EXPECT_EQ(kinevo.StartLimitMs, 10000u);
  EXPECT_EQ(kinevo.TimeoutMessage, "Unable to find Kinevo");
  const THandOffProgram terravue = TerravueProgram("");
  EXPECT_EQ(terravue.PortName, "TERRAVUE.1");
  EXPECT_EQ(terravue.StartLimitMs, 30000u);
  EXPECT_EQ(terravue.TimeoutMessage, "Unable to find Terravue");
}

TEST_F(HandOffTest, OpenPortsGetTheirCommands) {
  auto kinevo = OpenRecordingPort("KINEVO");
  auto terravue = OpenRecordingPort("TERRAVUE");
  ::testing::internal::CaptureStdout();
  SendUrlToKinevo("https://www.youtube.com/watch?a=1&v=xyz", "", options);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "KINEVO.1 answered 5 ignored\n");
  SendUrlToMUITerravue("https://www.openstreetmap.org/#map=15/52.5200/13.4050", "", options);
  // A zoom of 15.5 is not a whole number, so the command ends with a blank and no zoom.
  SendUrlToMUITerravue("https://www.google.com/maps/@52.52,13.40,15.5z", "", options);
  SendUrlToMUITerravue("https://www.google.com/maps/place/Berlin", "", options); // no position
  EXPECT_EQ(Received(), (std::vector<std::string>{"SEARCH https://www.youtube.com/watch?a=1&v=xyz",
                                                  "goto 52.5200 13.4050 15", "goto 52.52 13.40 "}));
  EXPECT_TRUE(requesters.Asked().empty()); // the reply's code (5) is not looked at
}

TEST_F(HandOffTest, ReachableWhenThePortIsOpenOrAPathIsSet) {
  EXPECT_FALSE(ProgramReachable(KinevoProgram(""), options));
  // A path counts as reachable without a look at the file, so a wrong path shows up when the page
  // is sent.
  EXPECT_TRUE(ProgramReachable(KinevoProgram("/no/such/file"), options));
  auto kinevo = OpenRecordingPort("KINEVO");
  EXPECT_TRUE(ProgramReachable(KinevoProgram(""), options));
  EXPECT_FALSE(ProgramReachable(TerravueProgram(""), options));
  // A port directory that cannot be used holds no open port.
  options.PortDirectory = "";
  // With no directory in options the lookup falls back to one below XDG_RUNTIME_DIR. A plain file
  // blocks that name, and the port still open in the scratch directory must not be found.
  test::TScopedEnv runtime("XDG_RUNTIME_DIR", files.Path());
  test::WriteWholeFile(files / "orvani-ports", "a file where the directory belongs");
  EXPECT_FALSE(ProgramReachable(KinevoProgram(""), options));
}

TEST_F(HandOffTest, NoPortNoPathOrNoFileDoesNothing) {
  SendUrlToKinevo("https://www.youtube.com/shorts/x", "", options);
  // A path to a missing file ends quietly, unlike a file that exists but cannot be run, which
  // brings up the message.
  SendUrlToKinevo("https://www.youtube.com/shorts/x", files / "missing", options);
  SendUrlToMUITerravue("https://www.openstreetmap.org/#map=1/2/3", files / "missing", options);
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(HandOffTest, StartedProgramWithoutPortTimesOut) {
  // A limit in options replaces the program's own 10000 ms and keeps the test short.
  options.StartLimitMs = 300;
  const auto start = std::chrono::steady_clock::now();
  SendUrlToKinevo("https://www.youtube.com/shorts/x", PortlessProgram(), options);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{"Unable to find Kinevo"});
  EXPECT_EQ(requesters.Asked()[0].Title, "Message");
  EXPECT_GE(took, std::chrono::milliseconds(300));
  // Started by its path itself (a shell would have split the name at ";"), output discarded.
  EXPECT_EQ(WaitForStarted(), "/dev/null\n");
}

TEST_F(HandOffTest, LimitsAreMeasuredOnTheTickCounter) {
  // A clock that advances only while the hand-off pauses: the number of 80 ms pauses shows the
  // limit without waiting for it.
  for (const bool map : {false, true}) {
    // Starting at 1000 and not 0 shows that the limit counts from the start of the wait. Compared
    // with the bare counter, 10000 would be passed after 113 pauses.
    uint32_t now = 1000;
    int pauses = 0;
    options.Ticks = [&] { return now; };
    options.Pause = [&](uint32_t ms) {
      EXPECT_EQ(ms, 80u);
      now += ms;
      ++pauses;
    };
    const THandOffProgram program =
        map ? TerravueProgram(PortlessProgram()) : KinevoProgram(PortlessProgram());
    EXPECT_FALSE(ReachProgram(program, options));
    // The limit must be exceeded, not just reached: 125 pauses make exactly 10000 ms, so the 126th
    // ends the wait. For the map viewer 375 pauses make 30000 ms and the 376th ends it.
    EXPECT_EQ(pauses, map ? 376 : 126); // the first look after the limit has passed
  }
  EXPECT_EQ(requesters.Texts(),
            (std::vector<std::string>{"Unable to find Kinevo", "Unable to find Terravue"}));
}

TEST_F(HandOffTest, CounterRunningBackwardsEndsTheWait) {
  uint32_t now = 5000;
  options.Ticks = [&] { return now; };
  // The counter drops from 5000 to 10 and stays there. As an unsigned 32-bit difference that is
  // 4294962306, far past the limit; a signed difference would stay negative and the wait would not
  // end.
  options.Pause = [&](uint32_t) { now = 10; };
  EXPECT_FALSE(ReachProgram(KinevoProgram(PortlessProgram()), options));
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{"Unable to find Kinevo"});
}

TEST_F(HandOffTest, ProgramThatCannotStartGetsTheMessageAtOnce) {
  test::WriteWholeFile(files / "not-executable", "data");
  const auto start = std::chrono::steady_clock::now();
  SendUrlToMUITerravue("https://www.openstreetmap.org/#map=1/2/3", files / "not-executable",
                       options);
  // Five seconds lies well below the viewer's 30000 ms limit, so passing means that the failed
  // start was noticed without waiting for a port.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{"Unable to find Terravue"});
}

TEST_F(HandOffTest, PortThatDoesNotAnswerIsNotReported) {
  TPortServerOptions portOptions;
  portOptions.Directory = ports.Path();
  TPortServer silent(
      "KINEVO",
      [](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        // The code 0 leaves the delay as the reason for failure: the answer takes 600 ms and the
        // sender waits 100 ms.
        return TPortReply{0, ""};
      },
      portOptions);
  options.ReplyTimeoutMs = 100;
  EXPECT_FALSE(SendHandOffCommand("KINEVO.1", "SEARCH x", options));
  EXPECT_FALSE(SendHandOffCommand("NOSUCH.1", "SEARCH x", options));
  EXPECT_TRUE(requesters.Asked().empty());
}

} // namespace
} // namespace orvani
