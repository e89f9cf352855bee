// The scripting commands: command lines against a fake main window, argument templates, and the
// application's port running each command in the GUI thread.
#include "integrations/scriptport.h"
#include "platform/os/arexxhost.h"
#include "platform/os/guiqueue.h"
#include "platform/os/ports.h"
#include "platform/os/rexxargs.h"
#include "support/fakescripttarget.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace orvani {
namespace {

namespace fs = std::filesystem;

using TTestDir = test::TScratchDir;

using test::TFakeWindow;

// A connected raw client socket for tests that misbehave on purpose.
// ---- Command parsing and replies ---------------------------------------------------------------

struct THostCase {
  const char* line;
  // The state of the window before the line runs. It decides whether a URL is entered at once or
  // queued, and whether GETSTATUS says "Idle" or "Busy".
  bool busy;
  int rc;
  const char* result;  // expected result text, or its beginning when ending in "*"
  const char* entered; // URL given to EnterUrl, "" = none
  const char* queued;  // URL given to QueueUrl, "" = none
};

TEST(ScriptCommands, LinesAgainstFakeWindow) {
  const THostCase cases[] = {
      {"URL http://a.example/", false, 0, "", "http://a.example/", ""},
      {"URL http://a.example/", true, 0, "", "", "http://a.example/"},
      {"url URL=http://b.example/?q=1", false, 0, "", "http://b.example/?q=1", ""},
      {"URL URL http://c.example/", false, 0, "", "http://c.example/", ""},
      {"URL \"http://d.example/a b\"", false, 0, "", "http://d.example/a b", ""},
      {"  URL\thttp://e.example/  ", false, 0, "", "http://e.example/", ""},
      {"URL", false, kRcError, "URL: Required argument URL missing", "", ""},
      {"URL http://a http://b", false, kRcError, "URL: Wrong number of arguments", "", ""},
      {"URL \"http://unclosed", false, kRcError, "URL: Unclosed quote", "", ""},
      {"GETSTATUS", false, 0, "Idle", "", ""},
      {"GETSTATUS extra words", false, 0, "Idle", "", ""},
      {"GETSTATUS", true, 0, "Busy", "", ""},
      {"getstatus", true, 0, "Busy", "", ""},
      {"", false, kRcError, "No command", "", ""},
      {"   ", false, kRcError, "No command", "", ""},
      {"LOAD http://x", false, kRcError, "Unknown command LOAD", "", ""},
      {"\x01\xff\x7f garbage", false, kRcError, "Unknown command *", "", ""},
      {"INFO VERSION", false, 0, "$VER: Orvani 0.7 (02.12.2026)", "", ""},
      {"INFO BASE", false, 0, "ORVANI", "", ""},
      {"INFO COLOUR", false, kRcError, "INFO: unknown item COLOUR", "", ""},
  };
  for (const THostCase& c : cases) {
    SCOPED_TRACE(c.line);
    // A new window and host for each line, so that a URL entered or queued by one case cannot show
    // up in the next.
    TFakeWindow window;
    window.Busy = c.busy;
    TARexxHost host;
    // The INFO cases are answered from these two fields. INFO is not in the table OrvaniRexx
    // returns; the host handles it itself, as it does QUIT.
    host.Info.Version = "$VER: Orvani 0.7 (02.12.2026)";
    host.Info.BaseName = "ORVANI";
    host.SetCommands(OrvaniRexx(window));
    const TPortReply reply = host.Execute(c.line);
    EXPECT_EQ(reply.Rc, c.rc);
    const std::string expected = c.result;
    // A trailing "*" compares the beginning only: "Unknown command *" checks the first 16
    // characters, which leaves out how the unprintable bytes of that case are repeated in the
    // reply.
    if (!expected.empty() && expected.back() == '*')
      EXPECT_EQ(reply.Result.substr(0, expected.size() - 1),
                expected.substr(0, expected.size() - 1));
    else
      EXPECT_EQ(reply.Result, expected);
    if (*c.entered != 0)
      EXPECT_EQ(window.Entered, std::vector<std::string>{c.entered});
    else
      EXPECT_TRUE(window.Entered.empty());
    // Checked for each line, so a case with "" also proves that nothing was queued. An entered URL
    // must not be queued as well.
    EXPECT_EQ(window.NextUrlToLoad, c.queued);
    EXPECT_EQ(window.FrontCount, 0);
  }
}

TEST(ScriptCommands, UrlWhileTheSessionStartsIsQueued) {
  TFakeWindow window;
  // No session yet: the window is not busy, but a URL cannot be entered either and has to be held
  // in NextUrlToLoad.
  window.Server = false;
  TARexxHost host;
  host.SetCommands(OrvaniRexx(window));
  EXPECT_EQ(host.Execute("GETSTATUS").Result, "Idle"); // nothing waits yet
  EXPECT_EQ(host.Execute("URL http://early.example/").Rc, 0);
  EXPECT_TRUE(window.Entered.empty());
  EXPECT_EQ(window.NextUrlToLoad, "http://early.example/");
  // The URL waits for the session: a script that waits for "Idle" waits for its page.
  EXPECT_EQ(host.Execute("GETSTATUS").Result, "Busy");
}

TEST(ScriptCommands, StatusFollowsTheLoadAndSecondUrlReplacesFirst) {
  TFakeWindow window;
  TARexxHost host;
  host.SetCommands(OrvaniRexx(window));
  EXPECT_EQ(host.Execute("URL http://first.example/").Rc, 0);
  // The first URL was entered and made the window busy, so the two that follow are queued. There
  // is room for one queued URL, and the third replaces the second.
  EXPECT_EQ(host.Execute("GETSTATUS").Result, "Busy");
  EXPECT_EQ(host.Execute("URL http://second.example/").Rc, 0);
  EXPECT_EQ(host.Execute("URL http://third.example/").Rc, 0);
  EXPECT_EQ(window.Entered, std::vector<std::string>{"http://first.example/"});
  EXPECT_EQ(window.NextUrlToLoad, "http://third.example/");
  window.Busy = false; // the page has arrived
  // With the session running, the status follows Busy, even though the fake window still holds the
  // third URL in NextUrlToLoad.
  EXPECT_EQ(host.Execute("GETSTATUS").Result, "Idle");
}

TEST(ScriptCommands, ToFrontAndQuit) {
  TFakeWindow window;
  TARexxHost host;
  host.SetCommands(OrvaniRexx(window));
  const TPortReply front = host.Execute("TOFRONT");
  EXPECT_EQ(front.Rc, 0);
  EXPECT_EQ(front.Result, "");
  EXPECT_EQ(window.FrontCount, 1);

  EXPECT_EQ(host.Execute("QUIT").Rc, kRcFailure); // no quit handler installed
  int quits = 0;
  // The handler may be installed after the commands; QUIT looks for it when it runs. The
  // lower-case line below also shows that the command name's case does not matter.
  host.OnQuit = [&] { ++quits; };
  EXPECT_EQ(host.Execute("quit").Rc, 0);
  EXPECT_EQ(quits, 1);
}

TEST(ScriptCommands, UrlWithoutArgumentArrayDoesNothing) {
  TFakeWindow window;
  std::string result;
  // The event is called directly because a line sent through the host cannot get this far without
  // its argument: the template "URL/A" rejects it first.
  EXPECT_EQ(ARexxUrlEvent(window, nullptr, result), 0);
  EXPECT_TRUE(window.Entered.empty());
  EXPECT_TRUE(window.NextUrlToLoad.empty());
}

TEST(ScriptCommands, HandlerFailureIsReportedNotThrown) {
  TARexxHost host;
  // The exception has to be caught inside Execute. Its text becomes the result and kRcFailure the
  // return code, so a failing command still gives its caller a reply.
  host.SetCommands({{"BOOM", "", 0, [](const TRexxArgs*, std::string&) -> int {
                       throw std::runtime_error("it broke");
                     }}});
  const TPortReply reply = host.Execute("BOOM");
  EXPECT_EQ(reply.Rc, kRcFailure);
  EXPECT_EQ(reply.Result, "it broke");
}

TEST(ScriptCommands, SetARexxCmdsInstallsTheTableOnce) {
  TFakeWindow window;
  SetARexxCmds(window);
  SetARexxCmds(window); // shown a second time
  const std::vector<TARexxCmd>& cmds = ApplicationARexxHost().Commands();
  // Three commands and not six: the second call leaves the table as it was instead of adding to
  // it.
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].Name, "URL");
  EXPECT_EQ(cmds[0].Template, "URL/A");
  EXPECT_EQ(cmds[0].ArgCount, 1);
  EXPECT_EQ(cmds[1].Name, "GETSTATUS");
  EXPECT_EQ(cmds[1].Template, "");
  EXPECT_EQ(cmds[2].Name, "TOFRONT");
  EXPECT_EQ(ApplicationARexxHost().Execute("TOFRONT").Rc, 0);
  EXPECT_EQ(window.FrontCount, 1);
  // The application's host outlives this test, while its commands refer to the local window.
  // Clearing them keeps a later Execute from reaching a destroyed object.
  ApplicationARexxHost().ClearCommands();
}

struct TArgsCase {
  const char* tmpl;
  const char* text;
  bool ok;
  // One entry for each template item, in template order. An item without a text of its own, such
  // as a switch, has an empty string here.
  std::vector<std::string> values;
  // Tells an item that was given from one that was not, which Values alone cannot:
  // "FILE/A,FORCE/S" has an empty second value with or without FORCE.
  std::vector<bool> given;
};

// In the templates "/A" marks a required item, "/K" one that needs its keyword, "/S" a switch and
// "/F" the rest of the line; "TO=AS" gives one item two names. In quoted text "*" is the escape
// character: *" gives a quote, ** a star and *N a line break.
TEST(RexxArgs, Templates) {
  const TArgsCase cases[] = {
      {"URL/A", "http://x", true, {"http://x"}, {true}},
      {"URL/A", "  url=http://x  ", true, {"http://x"}, {true}},
      {"URL/A", "\"a *\"quoted*\" **star*N\"", true, {"a \"quoted\" *star\n"}, {true}},
      {"URL/A", "\"\"", true, {""}, {true}},
      {"URL/A", "", false, {}, {}},
      {"URL/A", "URL", false, {}, {}},
      {"FILE/A,FORCE/S", "x.txt FORCE", true, {"x.txt", ""}, {true, true}},
      {"FILE/A,FORCE/S", "x.txt", true, {"x.txt", ""}, {true, false}},
      {"FILE/A,FORCE/S", "FORCE=1 x", false, {}, {}},
      {"NAME/K,REST/F", "NAME=a the rest  of it ", true, {"a", "the rest  of it"}, {true, true}},
      {"NAME/K", "a", false, {}, {}},
      {"TO=AS/A", "AS y", true, {"y"}, {true}},
      {"", "", true, {}, {}},
      {"", "x", false, {}, {}},
  };
  for (const TArgsCase& c : cases) {
    SCOPED_TRACE(std::string(c.tmpl) + " | " + c.text);
    TRexxArgs args;
    std::string error;
    EXPECT_EQ(ParseRexxArgs(c.tmpl, c.text, args, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(args.Values, c.values);
      EXPECT_EQ(args.Given, c.given);
      EXPECT_TRUE(error.empty());
    } else {
      // A rejected line must come with a message. The contents of args are not checked then, so
      // callers should not count on them.
      EXPECT_FALSE(error.empty());
    }
  }
}

// ---- The application's port and the GUI thread ------------------------------------------------

// The test thread plays the GUI thread: it runs the queue while a client thread waits for its
// reply.
template <typename F> auto WhileServingGui(F clientCall) {
  // The client needs a thread of its own: it blocks until the reply comes, and the reply comes
  // only when this thread runs the queue.
  auto future = std::async(std::launch::async, clientCall);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waiting for zero milliseconds merely asks whether the client is done, so the loop goes
  // straight back to serving the queue.
  while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < end)
    CheckSynchronize(10);
  return future.get();
}

class ApplicationPortTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Makes the thread running the test count as the GUI thread, so that CheckSynchronize here
    // runs the queued commands.
    SetGuiThread();
    options_.Directory = dir_.Path();
  }
  TTestDir dir_;
  TPortServerOptions options_;
};

TEST_F(ApplicationPortTest, CommandsRunInTheGuiThread) {
  TFakeWindow window;
  std::thread::id ranIn;
  TARexxHost host;
  std::vector<TARexxCmd> cmds = OrvaniRexx(window);
  // Records the thread that runs it. The client and the port work in other threads, so the
  // comparison below fails if a command is run directly where it arrives.
  cmds.push_back({"WHERE", "", 0, [&](const TRexxArgs*, std::string&) {
                    ranIn = std::this_thread::get_id();
                    return 0;
                  }});
  host.SetCommands(cmds);
  TARexxPort port(host);
  port.Open("ORVANI", options_);
  // The port adds a number to the name it is opened with, and clients must use the full name. The
  // directory holds an entry of that name until Close removes it.
  EXPECT_EQ(port.Name(), "ORVANI.1");

  auto send = [&](const std::string& line) {
    return WhileServingGui([&] { return SendPortCommand("ORVANI.1", line, 10000, dir_.Path()); });
  };
  EXPECT_EQ(send("URL http://x.example/").Rc, 0);
  EXPECT_EQ(window.Entered, std::vector<std::string>{"http://x.example/"});
  EXPECT_EQ(send("GETSTATUS").Result, "Busy");
  EXPECT_EQ(send("WHERE").Rc, 0);
  EXPECT_EQ(ranIn, std::this_thread::get_id());

  // Once the GUI loop has ended the port still answers, without running anything.
  CloseGuiQueue();
  // Sent straight from this thread, without serving the queue: with the queue closed the port
  // replies at once instead of waiting for the GUI thread.
  const TPortReply late = SendPortCommand("ORVANI.1", "TOFRONT", 10000, dir_.Path());
  // The queue is shared by the whole process, so it is opened again before the checks, for the
  // tests that follow.
  ReopenGuiQueue();
  EXPECT_EQ(late.Rc, kRcFailure);
  EXPECT_EQ(window.FrontCount, 0);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(fs::exists(dir_.Path() + "/ORVANI.1"));
}

TEST_F(ApplicationPortTest, CloseInTheGuiThreadLetsAWaitingCommandFinish) {
  std::atomic<int> runs{0};
  TARexxHost host;
  host.SetCommands({{"COUNT", "", 0, [&](const TRexxArgs*, std::string&) {
                       ++runs;
                       return 0;
                     }}});
  TARexxPort port(host);
  port.Open("ORVANI", options_);
  std::atomic<bool> queued{false};
  // Called when something is put in the GUI queue, which happens outside this thread; hence the
  // atomic flag.
  SetGuiWakeUp([&] { queued = true; });
  auto client = std::async(
      std::launch::async, [&] { return SendPortCommand("ORVANI.1", "COUNT", 10000, dir_.Path()); });
  // The command now waits in the GUI queue and its port's thread waits for it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Sleeps without running the queue. WhileServingGui would execute COUNT here and leave nothing
  // waiting for Close to deal with.
  while (!queued && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(queued);
  port.Close(); // would never return if it did not run the queue while it waits
  // The handler refers to the local flag and must not outlive it.
  SetGuiWakeUp({});
  // The command ran exactly once, during Close, and its client still received the normal reply.
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(client.get().Rc, 0);
}

} // namespace
} // namespace orvani
