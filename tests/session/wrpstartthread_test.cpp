// The session start thread with the start result handler, against the distributor double: the
// server taken over, a refused start with its log file and message, and "Abort" before the
// distributor answered.
#include "session/wrpstartthread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <regex>
#include <set>

#include "app/session.h"
#include "platform/os/drawers.h"
#include "platform/os/guiqueue.h"
#include "platform/os/requesters.h"
#include "session/wrpthreadevent.h"
#include "support/distributordouble.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/testserver.h"

using namespace orvani;
using orvani::test::TDistributorDouble;
namespace fs = std::filesystem;

namespace {

// Drives a whole session start on a real thread while the test's own thread plays the GUI thread.
// StartWRPThread sends the request to the distributor double, the outcome comes back through the
// GUI queue to OnWRPThreadEvent, and WRPThreadEvent turns it into the window calls, messages, log
// files and session variables that the tests compare. Stopping and then releasing the thread ends
// an accepted session with a DELETE. The handler, the queue, the services and the session
// variables are process-wide, so the fixture sets them up before each test and clears up
// afterwards.
const std::string kClientId = " Orvani 0.7 42 4242";
const std::string kAccessToken = std::string(500, 'T') + "0123456789AB";

void UseDistributorServices() {
  TServices services;
  services.DistributorToken = kAccessToken;
  orvani::test::UseTestServices(services);
}

// Records what the handler asks of the windows and of the requesters, in one order.
class TRecordingWindows : public TSessionWindows, public TRequesterHandler {
public:
  // Reached through SetRequesterHandler, so a message lands in the same list as the window calls
  // and its place before "end" can be checked.
  int Request(const std::string& title, const std::string& text,
              const std::vector<std::string>& buttons) override {
    EXPECT_EQ(title, "Message");
    EXPECT_EQ(buttons, std::vector<std::string>{"_OK"});
    Calls.push_back("message:" + text);
    return 0;
  }
  std::optional<std::string> RequestFile(const TFileRequest&) override {
    ADD_FAILURE() << "no file requester expected";
    return std::nullopt;
  }
  void EndApplication() override { Calls.push_back("end"); }
  void CloseWaitingWindow() override { Calls.push_back("close"); }
  void WakeMainWindow() override { Calls.push_back("wake"); }
  void SetSSLIndicator(bool isSSLOn) override { Calls.push_back(isSSLOn ? "ssl:on" : "ssl:off"); }
  void EnterUrl(const std::string& url) override { Calls.push_back("url:" + url); }

  std::vector<std::string> Calls;
};

std::set<std::string> ErrorLogs() {
  std::set<std::string> logs;
  for (const auto& entry : fs::directory_iterator(ProgramDrawer())) {
    if (entry.path().filename().string().rfind("ErrorLog_", 0) == 0) {
      logs.insert(entry.path().string());
    }
  }
  return logs;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WRPStartThreadTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetGuiThread();
    ResetSessionVariables();
    UseDistributorServices();
    SetRequesterHandler(&windows);
    // The lambda holds the fixture, so TearDown has to clear it before the fixture goes.
    OnWRPThreadEvent = [this](TWRPStartThread* sender) { WRPThreadEvent(windows, sender); };
  }

  void TearDown() override {
    // The thread goes first, as it may still use the handler and the windows cleared below. After
    // EndProgram this is a second release and finds no thread.
    ReleaseWRPThread();
    OnWRPThreadEvent = nullptr;
    SetRequesterHandler(nullptr);
    ReopenGuiQueue();
    ReloadServices();
  }

  // Runs the GUI thread's queue until the handler has been called (at most 20 s).
  bool PumpUntilHandled() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (windows.Calls.empty() && std::chrono::steady_clock::now() < deadline) {
      // The handler runs inside this call on the test's thread, so Calls needs no lock, and its
      // whole sequence is recorded before the loop looks again.
      CheckSynchronize(50);
    }
    return !windows.Calls.empty();
  }

  // What module finalisation does after the GUI loop: stop the thread and wait for it.
  void EndProgram() {
    StopWRPThread();
    ReleaseWRPThread();
    EXPECT_EQ(WRP, nullptr);
  }

  // The program drawer, where the error logs go: a fresh one for each test.
  orvani::test::TScratchDir drawer;
  // Declared after drawer because it is initialised with its path; members are built in
  // declaration order and destroyed in reverse.
  orvani::test::TScopedEnv home{"ORVANI_HOME", drawer.Path()};
  TDistributorDouble dist;
  TRecordingWindows windows;
};

} // namespace

TEST_F(WRPStartThreadTest, AcceptedStartTakesTheServerOverAndLoadsTheWaitingUrl) {
  for (bool useSSL : {true, false}) {
    SCOPED_TRACE(useSSL ? "UseSSL" : "no SSL");
    // A double for each pass starts its counts at zero, so the one DELETE belongs to this pass.
    TDistributorDouble local;
    local.SetStart(202, TDistributorDouble::AnswerXml("wrp.example:8080", "tok-9"));
    UseSSL = useSSL;
    NextUrlToLoad = "http://page.example/start";
    windows.Calls.clear();

    StartWRPThread(local.BaseUrl(), kClientId);
    ASSERT_TRUE(PumpUntilHandled());
    // UseSSL alone picks the scheme put before the server's address; the distributor is reached
    // over plain HTTP in both passes.
    EXPECT_EQ(OrvaniBaseURL, useSSL ? "https://wrp.example:8080" : "http://wrp.example:8080");
    EXPECT_EQ(OrvaniServerToken, "tok-9");
    EXPECT_EQ(NextUrlToLoad, "");
    EXPECT_EQ(windows.Calls, (std::vector<std::string>{useSSL ? "ssl:on" : "ssl:off", "close",
                                                       "wake", "url:http://page.example/start"}));
    EXPECT_TRUE(ErrorLogs().empty());

    EXPECT_EQ(local.Count("DELETE"), 0); // the session lasts until the program ends
    EndProgram();
    EXPECT_EQ(local.Count("DELETE"), 1);
    EXPECT_EQ(local.Requests().front().Header("user-agent"), kClientId.substr(1));
  }
}

TEST_F(WRPStartThreadTest, RefusedStartWritesTheLogAndEndsTheProgramAfterTheMessage) {
  dist.SetStart(403, "no entry");
  StartWRPThread(dist.BaseUrl(), kClientId);
  ASSERT_TRUE(PumpUntilHandled());

  std::set<std::string> logs = ErrorLogs();
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = *logs.begin();
  std::string drawer = ProgramDrawer();
  // With the slash included, the rest of the path is the bare file name that the pattern must
  // match in full.
  if (drawer.back() != '/') {
    drawer += '/';
  }
  EXPECT_EQ(log.rfind(drawer, 0), 0u);
  EXPECT_TRUE(std::regex_match(log.substr(drawer.size()),
                               std::regex("ErrorLog_20[0-9]{6}-[0-2][0-9][0-5][0-9][0-6][0-9]")))
      << log;
  EXPECT_EQ(ReadFile(log), "Error StartWRP\nStart WRP, PUT returned: 403 Message: \nno entry\n");
  // The message comes before the end of the program, so the user can read where the log is before
  // the windows go.
  EXPECT_EQ(windows.Calls,
            (std::vector<std::string>{
                "message:Error start WRP Session, check log for more details \n" + log, "end",
                "close", "wake"}));
  EXPECT_EQ(OrvaniBaseURL, "");

  EndProgram();
  EXPECT_EQ(dist.Count("DELETE"), 0); // never started, nothing to end
}

TEST_F(WRPStartThreadTest, BrokenStartConnectionNamesTheReasonInTheLog) {
  dist.SetStart(202, TDistributorDouble::AnswerXml("h:1", "t"),
                TDistributorDouble::TAnswerMode::Drop);
  testing::internal::CaptureStdout();
  StartWRPThread(dist.BaseUrl(), kClientId);
  const bool handled = PumpUntilHandled();
  const std::string console = testing::internal::GetCapturedStdout();
  // Asserted only after the capture has ended, because a failed ASSERT returns at once and would
  // leave the output captured.
  ASSERT_TRUE(handled);
  std::set<std::string> logs = ErrorLogs();
  ASSERT_EQ(logs.size(), 1u);
  // The console line's reason, below the heading, and the access token in neither.
  const std::string reason = console.substr(0, console.find('\n'));
  EXPECT_EQ(reason.rfind("PUT exception ", 0), 0u) << console;
  EXPECT_GT(reason.size(), std::string("PUT exception ").size());
  const std::string log = ReadFile(*logs.begin());
  EXPECT_EQ(log, "Error StartWRP\n" + reason + "\n");
  EXPECT_EQ(log.find(kAccessToken), std::string::npos);
  EndProgram();
}

TEST_F(WRPStartThreadTest, AcceptedButUnreadableStartFailsAndIsStillEnded) {
  // 204 passes the status rule, but an empty body is no XML: the start fails and is logged, yet
  // the distributor has accepted a session, so a DELETE must follow.
  dist.SetStart(204, "");
  StartWRPThread(dist.BaseUrl(), kClientId);
  ASSERT_TRUE(PumpUntilHandled());
  std::set<std::string> logs = ErrorLogs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(ReadFile(*logs.begin()), "Error StartWRP\nError parse XML response \n");
  ASSERT_EQ(windows.Calls.size(), 4u);
  EXPECT_EQ(windows.Calls[1], "end");
  EndProgram();
  EXPECT_EQ(dist.Count("DELETE"), 1);
}

TEST_F(WRPStartThreadTest, EmptyServerAddressFailsWithAnEmptyMessage) {
  // The element is there but empty, so reading the answer reports no error text: the message is
  // empty and no log is written, while the accepted session still gets its DELETE.
  dist.SetStart(202, "<s><wrpUrl></wrpUrl><token>t</token></s>");
  StartWRPThread(dist.BaseUrl(), kClientId);
  ASSERT_TRUE(PumpUntilHandled());
  EXPECT_EQ(windows.Calls, (std::vector<std::string>{"message:", "end", "close", "wake"}));
  EXPECT_TRUE(ErrorLogs().empty());
  EXPECT_EQ(OrvaniBaseURL, "");
  EndProgram();
  EXPECT_EQ(dist.Count("DELETE"), 1);
}

TEST_F(WRPStartThreadTest, AbortBeforeTheAnswerStillEndsALateAcceptedSession) {
  dist.HoldStarts();
  StartWRPThread(dist.BaseUrl(), kClientId);
  // The request must be out before the abort; a start stopped earlier would send nothing, and
  // there would be no session to end.
  ASSERT_TRUE(dist.WaitForCount("PUT", 1));

  // "Abort": the GUI loop ends while the start request is still unanswered.
  CloseGuiQueue();
  StopWRPThread();
  dist.ReleaseStarts();
  // The release waits for the thread, so it runs beside the test, which can then limit its own
  // wait to 20 s.
  auto released = std::async(std::launch::async, [] { ReleaseWRPThread(); });
  ASSERT_EQ(released.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the session start thread stayed blocked in its delivery";
  released.get();

  EXPECT_TRUE(windows.Calls.empty()) << "a result after the GUI loop must not be acted upon";
  EXPECT_EQ(OrvaniBaseURL, "");
  EXPECT_EQ(dist.Count("DELETE"), 1);
}

TEST_F(WRPStartThreadTest, FailureSeenFromAnotherSenderOnlyWakesTheWindow) {
  // No session thread and no distributor: only the thread's own delivery shows the message.
  WRPThreadEvent(windows, nullptr);
  EXPECT_EQ(windows.Calls, (std::vector<std::string>{"close", "wake"}));
}

TEST_F(WRPStartThreadTest, FailingHandlerIsReportedAndTheSessionIsStillEnded) {
  bool handled = false;
  OnWRPThreadEvent = [&](TWRPStartThread*) {
    handled = true;
    throw std::runtime_error("window gone");
  };
  testing::internal::CaptureStdout();
  StartWRPThread(dist.BaseUrl(), kClientId);
  // PumpUntilHandled cannot serve here: this handler does not touch the windows, so Calls stays
  // empty and the wait would last its full 20 s.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!handled && std::chrono::steady_clock::now() < deadline) {
    CheckSynchronize(50);
  }
  StopWRPThread();
  // Released before the test returns, since the handler refers to the local variable handled.
  ReleaseWRPThread();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(handled);
  EXPECT_NE(out.find("Session start thread: window gone"), std::string::npos) << out;
  EXPECT_EQ(dist.Count("DELETE"), 1);
}
