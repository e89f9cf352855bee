// The hand-off end to end on this system: the adapter programs orvani-kinevo and orvani-terravue,
// started by their path settings because their ports are not open, receive the command and run
// the command of their own settings with the address (recording scripts stand in for the player
// and the browser).
#include "integrations/handoff.h"

#include "platform/os/ports.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/wholefile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvani {
namespace {

class HandOffProcessTest : public ::testing::Test {
protected:
  HandOffProcessTest()
      : runtime_("XDG_RUNTIME_DIR", runtimeDir.Path()), home_("ORVANI_HOME", homeDir.Path()) {}

  ~HandOffProcessTest() override {
    // Ends the adapters this test started; one that does not take QUIT is killed.
    for (const char* port : {"KINEVO.1", "TERRAVUE.1"}) {
      if (!PortExists(port))
        continue;
      try {
        SendPortCommand(port, "QUIT", 5000);
      } catch (const TPortError& e) {
        ADD_FAILURE() << port << " did not take QUIT: " << e.what();
      }
    }
    for (const std::string& name : {std::string("kinevo"), std::string("terravue")}) {
      const std::string pidFile = homeDir / (name + ".adapterpid");
      if (::access(pidFile.c_str(), F_OK) == 0) {
        const pid_t pid = std::stoi(test::ReadWholeFile(pidFile));
        for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::kill(pid, 0) == 0) {
          ADD_FAILURE() << name << " adapter still runs after QUIT";
          ::kill(pid, SIGKILL);
        }
      }
    }
  }

  // A script that records its arguments and its parent (the adapter) and stands in for the
  // program an adapter opens addresses with; the adapter's settings name it.
  void ConfigureAdapter(const std::string& name) {
    const std::string script = homeDir / ("record " + name);
    test::WriteWholeFile(script, "#!/bin/sh\necho $PPID > \"" + homeDir / (name + ".adapterpid") +
                                     "\"\nprintf '%s|' \"$@\" > \"" + homeDir / (name + ".tmp") +
                                     "\"\nmv \"" + homeDir / (name + ".tmp") + "\" \"" +
                                     homeDir / (name + ".args") + "\"\n");
    ::chmod(script.c_str(), 0755);
    test::WriteWholeFile(homeDir / ("orvani-" + name + ".conf"),
                         "# stands in for the real program\nCommand=\"" + script +
                             "\" --play %u\n");
  }

  std::string WaitForArguments(const std::string& name) {
    const std::string file = homeDir / (name + ".args");
    for (int i = 0; i < 500 && ::access(file.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ::access(file.c_str(), F_OK) == 0 ? test::ReadWholeFile(file) : "(not run)";
  }

  test::TScratchDir runtimeDir;
  test::TScratchDir homeDir;
  test::TScriptedRequesters requesters;

private:
  test::TScopedEnv runtime_;
  test::TScopedEnv home_;
};

TEST_F(HandOffProcessTest, KinevoAdapterPlaysTheVideoWithItsCommand) {
  ConfigureAdapter("kinevo");
  ASSERT_FALSE(PortExists("KINEVO.1"));
  const std::string url = "https://www.youtube.com/watch?feature=x&v=dQw4w9WgXcQ";
  SendUrlToKinevo(url, ORVANI_KINEVO_EXE);
  EXPECT_TRUE(PortExists("KINEVO.1"));
  EXPECT_EQ(WaitForArguments("kinevo"), "--play|" + url + "|");
  EXPECT_TRUE(requesters.Asked().empty());

  // A second video goes to the adapter already running.
  ::unlink((homeDir / "kinevo.args").c_str());
  SendUrlToKinevo("https://youtu.be/abc", ORVANI_KINEVO_EXE);
  EXPECT_EQ(WaitForArguments("kinevo"), "--play|https://youtu.be/abc|");
}

TEST_F(HandOffProcessTest, TerravueAdapterShowsThePositionOnOpenStreetMap) {
  ConfigureAdapter("terravue");
  SendUrlToMUITerravue("https://www.google.com/maps/@52.52,13.40,15z", ORVANI_TERRAVUE_EXE);
  EXPECT_EQ(WaitForArguments("terravue"),
            "--play|https://www.openstreetmap.org/?mlat=52.52&mlon=13.40#map=14/52.52/13.40|");
  EXPECT_TRUE(requesters.Asked().empty());
}

} // namespace
} // namespace orvani
