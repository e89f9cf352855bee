// Program start and end: tool types, command line, the socket check, the choice of server, the
// client identifier and the order of the steps.
#include "app/startup.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

#include "app/session.h"
#include "app/startsettings.h"
#include "platform/os/tooltypes.h"
#include "settings/prefsunit.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/wholefile.h"

namespace orvani {
namespace {

using test::TScratchDir;
using test::WriteWholeFile;

// Runs program start-up and shutdown with TProgramHooks members replaced by lambdas, so a test can
// read back from a list of strings which steps ran and in what order. The plain tests feed tables
// of input to single helpers; the fixture tests go through InitialiseModules, RunStartupSequence
// and FinaliseModules, or through RunProgram as a whole. Both kinds work on global state such as
// UseSSL, ServerName and NextUrlToLoad, so it has to be put back before each use. Message boxes
// are read back from scripted requesters.
void SetArguments(const std::vector<std::string>& arguments) {
  // Slot 0 holds the program name as in a real argv, so SetArguments({}) still passes a count of
  // 1.
  std::vector<const char*> argv{"orvani"};
  for (const std::string& argument : arguments) {
    // The pointers borrow the caller's strings, so argv is valid only during this call.
    argv.push_back(argument.c_str());
  }
  SetProgramArguments(static_cast<int>(argv.size()), argv.data());
}

// A program whose drawer is a scratch directory, with hooks that record what start-up did.
class StartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The globals and the arguments outlive a test, so both are cleared before the hooks are set
    // up.
    ResetSessionVariables();
    SetArguments({});
    // The two addresses differ only in their scheme, which is enough to tell from the recorded
    // step which one was chosen.
    hooks.DistributorHttpsURL = "https://dist.test";
    hooks.DistributorHttpURL = "http://dist.test";
    // Both flags set and version 4.0 let the socket check pass without asking the machine.
    hooks.ProbeSockets = [] { return TSocketLibrary{true, true, 4, 0}; };
    // Reads the member when called, so a test may change tlsAvailable at any point before Start.
    hooks.OpenTls = [this] { return tlsAvailable; };
    hooks.StartWRPThread = [this](const std::string& url, const std::string& clientId) {
      steps.push_back("StartWRPThread " + url);
      // The identifier is kept out of the step text because its tick and random number would make
      // the step lists impossible to compare.
      this->clientId = clientId;
    };
    hooks.StopWRPThread = [this] { steps.push_back("StopWRPThread"); };
    hooks.CreateWindows = [this] {
      // The globals are read at the moment the windows are created, so this step also shows that
      // the server had been chosen by then. With both empty the text ends in two blanks.
      steps.push_back("CreateWindows " + OrvaniBaseURL + " " + OrvaniServerToken);
    };
    hooks.RunGuiLoop = [this] { steps.push_back("RunGuiLoop"); };
  }
  void TearDown() override {
    // Tests that ran to the end have already left Prefs null, so DestroyPrefs has to accept a
    // second call.
    DestroyPrefs();
    SetArguments({});
  }

  // ORVANI_HOME names the same drawer, which is where start-up looks for the file. Call this
  // before Start, or the lines come too late to be read.
  void WriteToolTypes(const std::string& lines) {
    WriteWholeFile(drawer / "Orvani.tooltypes", lines);
  }
  // Finalises after a non-zero result too, and returns the code of the start-up sequence. An
  // exception from the sequence would skip FinaliseModules here, so the test with a failing window
  // uses RunProgram instead.
  int Start() {
    InitialiseModules(hooks, drawer / "Orvani.ini");
    const int result = RunStartupSequence(hooks);
    FinaliseModules(hooks);
    return result;
  }

  // Must stay above home, whose initialiser calls drawer.Path(). Members are destroyed in reverse,
  // so the directory also outlasts the variable that names it.
  TScratchDir drawer;
  test::TScopedEnv home{"ORVANI_HOME", drawer.Path()};
  test::TScriptedRequesters requesters;
  TProgramHooks hooks;
  bool tlsAvailable = true;
  std::vector<std::string> steps;
  std::string clientId;
};

TEST(GetParams, FirstArgumentBeginningWithHttpInAnyCaseIsKeptAsGiven) {
  const struct {
    std::vector<std::string> arguments;
    std::string expected;
  } cases[] = {
      {{"file.txt", "HTTP://X"}, "HTTP://X"},
      {{"http://a", "http://b"}, "http://a"},
      {{"WRPSERVER=http://server", "HttpS://page"}, "HttpS://page"}, // a tool type is no URL
      {{"HTTPMODE=1"}, ""},
      {{"http://x/?a=b"}, "http://x/?a=b"}, // "=" inside a URL does not make it a tool type
      {{"htt", "ftp://x"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    // Without this, a row that expects an empty result would still see the URL of the row before.
    NextUrlToLoad.clear();
    GetParamsFrom(c.arguments);
    EXPECT_EQ(NextUrlToLoad, c.expected) << ::testing::PrintToString(c.arguments);
  }
}

// The default stands in for a missing icon, an icon without tool types or an absent name. A name
// that is present with nothing after "=" counts as given and yields the empty string.
TEST(GetStrToolType, DefaultWithoutIconToolTypesOrName) {
  TDiskObject icon{{"WRPSERVER=http://s", "EMPTY="}};
  TDiskObject bare;
  EXPECT_EQ(GetStrToolType(nullptr, "WRPSERVER", "d"), "d");
  EXPECT_EQ(GetStrToolType(&bare, "WRPSERVER", "d"), "d");
  EXPECT_EQ(GetStrToolType(&icon, "WRPTOKEN", "d"), "d");
  EXPECT_EQ(GetStrToolType(&icon, "WRPSERVER", "d"), "http://s");
  EXPECT_EQ(GetStrToolType(&icon, "EMPTY", "d"), "");
}

// The tool type can only switch TLS off. With TLS present, "USESSL=1" gives false because nothing
// but YES, in any case, keeps it on; without TLS even YES leaves it false.
TEST(GetIconSettings, UseSslIsReadOnlyWithTlsAndMustBeYes) {
  const struct {
    bool tls;
    std::vector<std::string> toolTypes;
    bool expected;
  } cases[] = {
      {true, {}, true},
      {true, {"USESSL=YES"}, true},
      {true, {"USESSL=yes"}, true},
      {true, {"USESSL=no"}, false},
      {true, {"USESSL=1"}, false},
      {true, {"USESSL="}, false},
      {false, {"USESSL=YES"}, false},
  };
  for (const auto& c : cases) {
    ResetSessionVariables();
    // UseSSL is both input and output of GetIconSettingsFrom: it goes in as "TLS is available" and
    // comes out as the choice. It is set after the reset so that the row's value is the one read.
    UseSSL = c.tls;
    TDiskObject icon{c.toolTypes};
    GetIconSettingsFrom(&icon);
    EXPECT_EQ(UseSSL, c.expected) << ::testing::PrintToString(c.toolTypes) << " tls " << c.tls;
  }
  ResetSessionVariables();
  UseSSL = true;
  GetIconSettingsFrom(nullptr); // no icon: every default stays
  EXPECT_TRUE(UseSSL);
  EXPECT_EQ(ServerName, "");
}

TEST(GetLongPrgName, KeepsTheLeadingBlankAndDropsTheDate) {
  EXPECT_EQ(GetLongPrgName(), " Orvani 0.7");
  EXPECT_EQ(LongNameFromVersionString("$VER: Tool 1.2 (1.1.2000) extra"), " Tool 1.2");
  EXPECT_EQ(LongNameFromVersionString("$VER: NoDate 3"), " NoDate 3");
  EXPECT_EQ(LongNameFromVersionString("$VER"), "");
}

// 4294967295 is the largest 32-bit tick, which would come out as -1 if it were formatted as a
// signed number.
TEST(ClientId, NameThenTickThenRandomNumber) {
  EXPECT_EQ(MakeClientId(" Orvani 0.7", 4294967295u, 2147483646),
            " Orvani 0.7 4294967295 2147483646");
  EXPECT_EQ(MakeClientId(" Orvani 0.7", 0, 0), " Orvani 0.7 0 0");
  // A fixed seed keeps the thousand draws independent of what earlier tests drew.
  SeedRandom(1);
  for (int i = 0; i < 1000; ++i) {
    const int32_t n = ClientRandomNumber();
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 2147483646);
  }
}

// All failures have the first flag false. The second flag false means no stack at all; 3.12 is
// below version 4 and is reported as too old; 4.2 is new enough, so only the failure to open is
// reported.
TEST(SocketCheck, EachFailureShowsItsMessageAndGivesReturnCode5) {
  const struct {
    TSocketLibrary library;
    int expected;
    std::string message; // empty: none
  } cases[] = {
      {{true, true, 4, 1}, 0, ""},
      {{false, false, 0, 0},
       5,
       "TCP/IP Stack not found.\nUnable to open bsdsocket.library version 4"},
      {{false, true, 3, 12},
       5,
       "TCP/IP Stack is too old.\nProgram needs at least Version 4.0 of bsdsocket.library\n"
       "your library version: 3.12"},
      {{false, true, 4, 2}, 5, "Unable to open bsdsocket.library Version 4"},
  };
  for (const auto& c : cases) {
    // A new set for each row, so Asked() holds nothing from the row before.
    test::TScriptedRequesters requesters;
    EXPECT_EQ(SocketCheck([&] { return c.library; }), c.expected);
    if (c.message.empty()) {
      EXPECT_TRUE(requesters.Asked().empty());
    } else {
      // Stops here on a wrong count, because the next lines index the first entry.
      ASSERT_EQ(requesters.Asked().size(), 1u);
      EXPECT_EQ(requesters.Asked()[0].Title, "Message");
      EXPECT_EQ(requesters.Asked()[0].Text, c.message);
      EXPECT_EQ(requesters.Asked()[0].Buttons, std::vector<std::string>{"_OK"});
    }
  }
}

// Uses the real probe, so the result depends on the machine: it fails where no IPv4 socket can be
// made.
TEST(SocketCheck, ThisSystemCanMakeAnIPv4Socket) {
  const TSocketLibrary library = ProbeIPv4Sockets();
  EXPECT_TRUE(library.OpenedV4);
  test::TScriptedRequesters requesters;
  EXPECT_EQ(SocketCheck(), 0);
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(StartupTest, NoNetworkEndsWithCode5BeforeAnyWindow) {
  // An empty record gives the same message as the all-false row of the table above.
  hooks.ProbeSockets = [] { return TSocketLibrary{}; };
  EXPECT_EQ(Start(), kNoNetworkReturnCode);
  EXPECT_EQ(requesters.Texts(),
            std::vector<std::string>{
                "TCP/IP Stack not found.\nUnable to open bsdsocket.library version 4"});
  EXPECT_TRUE(steps.empty()) << ::testing::PrintToString(steps);
}

TEST_F(StartupTest, NamedServerFromFileWithUseSslOffByArgument) {
  WriteToolTypes("WRPSERVER=http://wrp.test:8080\nWRPTOKEN=secret\nUSESSL=YES\n");
  // The argument wins over USESSL=YES in the file, while the server and token still come from the
  // file. "page.html" is passed over because it does not begin with http.
  SetArguments({"USESSL=no", "page.html", "HTTP://X"});
  EXPECT_EQ(Start(), 0);
  EXPECT_TRUE(OwnServer);
  EXPECT_FALSE(UseSSL);
  EXPECT_EQ(ServerName, "http://wrp.test:8080");
  EXPECT_EQ(OrvaniBaseURL, "http://wrp.test:8080");
  EXPECT_EQ(OrvaniServerToken, "secret");
  EXPECT_EQ(NextUrlToLoad, "HTTP://X");
  EXPECT_EQ(steps, (std::vector<std::string>{"CreateWindows http://wrp.test:8080 secret",
                                             "RunGuiLoop"})); // no session thread at all
}

TEST_F(StartupTest, WithoutTlsUseSslYesStaysOffAndTheHttpDistributorIsUsed) {
  tlsAvailable = false;
  WriteToolTypes("USESSL=YES\n");
  hooks.TickCount = [] { return 123456u; };
  EXPECT_EQ(Start(), 0);
  EXPECT_FALSE(UseSSL);
  EXPECT_FALSE(OwnServer);
  // Still empty because the replaced thread hook only records its call and supplies no server.
  EXPECT_EQ(OrvaniBaseURL, "");
  EXPECT_EQ(steps, (std::vector<std::string>{"StartWRPThread http://dist.test", "CreateWindows  ",
                                             "RunGuiLoop", "StopWRPThread"}));
  EXPECT_TRUE(std::regex_match(clientId, std::regex("^ Orvani 0\\.7 123456 [0-9]+$"))) << clientId;
}

TEST_F(StartupTest, WithTlsAndNoIconTheHttpsDistributorIsUsed) {
  EXPECT_EQ(Start(), 0);
  EXPECT_TRUE(UseSSL);
  // front() on an empty vector is undefined, so the test must stop first.
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "StartWRPThread https://dist.test");
}

TEST_F(StartupTest, TwoStartsInOneMillisecondDifferOnlyByTheRandomNumber) {
  hooks.TickCount = [] { return 77u; };
  uint64_t seed = 1;
  // Captured by reference, so setting seed to 2 takes effect in the second Start.
  hooks.RandomSeed = [&seed] { return seed; };
  Start();
  const std::string first = clientId;
  seed = 2;
  Start();
  const std::regex form("^ Orvani 0\\.7 77 ([0-9]+)$");
  std::smatch a;
  std::smatch b;
  // The match results point into first and clientId, so neither string may change before the
  // numbers are compared.
  ASSERT_TRUE(std::regex_match(first, a, form)) << first;
  ASSERT_TRUE(std::regex_match(clientId, b, form)) << clientId;
  EXPECT_NE(a[1].str(), b[1].str());
}

TEST_F(StartupTest, VersionTextsBeginWithABlankAfterStartup) {
  // Start replaces both globals, so a value left by an earlier test would break these two checks.
  EXPECT_EQ(OrvaniVer, "Orvani");
  EXPECT_EQ(ShortVer, "Orvani");
  TApplicationIdentity identity;
  hooks.SetApplicationAttributes = [&](const TApplicationIdentity& given) { identity = given; };
  Start();
  EXPECT_EQ(OrvaniVer, " Orvani 0.7");
  EXPECT_EQ(ShortVer, " Orvani 0.7");
  EXPECT_EQ(identity.Title, " Orvani 0.7");
  EXPECT_EQ(identity.VersionString, "$VER: Orvani 0.7 (02.12.2026)");
  EXPECT_EQ(identity.Description, "Browser for classic Amiga");
  EXPECT_EQ(identity.HelpFile, "PROGDIR:Orvani.guide");
  EXPECT_EQ(identity.BaseName, "ORVANI");
}

TEST_F(StartupTest, WithoutWindowsAppStartReturnsAtOnce) {
  hooks.CreateWindows = nullptr;
  AppStart("http://s", "t", hooks);
  EXPECT_TRUE(OwnServer);
  EXPECT_EQ(OrvaniBaseURL, "http://s");
  EXPECT_EQ(OrvaniServerToken, "t");
  EXPECT_TRUE(steps.empty()) << "the GUI loop runs only with windows";
  // The same call with an empty server takes OwnServer back, so the flag follows the latest call.
  AppStart("", "", hooks);
  EXPECT_FALSE(OwnServer);
}

TEST_F(StartupTest, FinalisationRunsInReverseOrderAndWritesTheSettings) {
  const std::string settings = drawer / "Orvani.ini";
  // Each lambda keeps only the pointer, which is enough because string literals live as long as
  // the program.
  auto note = [this](const char* step) { return [this, step] { steps.push_back(step); }; };
  hooks.ReleaseFetchThread = note("ReleaseFetchThread");
  hooks.ReleaseSessionThread = note("ReleaseSessionThread");
  hooks.RemoveAboutLogo = note("RemoveAboutLogo");
  // Together with CloseTls below this brackets the write: the settings file must appear after the
  // lookup thread has stopped and before TLS is closed.
  hooks.StopLookupThread = [this, settings] {
    steps.push_back(std::string("StopLookupThread, settings ") +
                    (std::filesystem::exists(settings) ? "written" : "not written"));
  };
  hooks.CloseTls = [this, settings] {
    steps.push_back(std::string("CloseTls, settings ") +
                    (std::filesystem::exists(settings) ? "written" : "not written"));
  };
  hooks.DisposeApplication = note("DisposeApplication");
  // A named server keeps the session thread's start and stop out of the expected steps.
  WriteToolTypes("WRPSERVER=http://s\n");
  // Prefs already exists when the windows are created. The changed zoom is the one entry expected
  // in the file at the end.
  hooks.CreateWindows = [] { Prefs->SetZoom("1.1"); };
  EXPECT_EQ(RunProgram(hooks, settings), 0);
  EXPECT_EQ(steps,
            (std::vector<std::string>{"RunGuiLoop", "ReleaseFetchThread", "ReleaseSessionThread",
                                      "RemoveAboutLogo", "StopLookupThread, settings not written",
                                      "CloseTls, settings written", "DisposeApplication"}));
  EXPECT_EQ(Prefs, nullptr);
  EXPECT_EQ(test::ReadWholeFile(settings), "[Page]\nZoom=1.1\n");
}

TEST_F(StartupTest, AnErrorInTheGuiStillFinalisesAndGoesOn) {
  bool finalised = false;
  hooks.DisposeApplication = [&finalised] { finalised = true; };
  hooks.CreateWindows = [] {
    Prefs->SetFormat(1); // a change the end must still write
    throw std::runtime_error("window failed");
  };
  // RunProgram must finalise first and then let the same exception through to its caller.
  EXPECT_THROW(RunProgram(hooks, drawer / "Orvani.ini"), std::runtime_error);
  EXPECT_TRUE(finalised);
  EXPECT_EQ(Prefs, nullptr);
  EXPECT_TRUE(std::filesystem::exists(drawer / "Orvani.ini"));
}

TEST_F(StartupTest, UnreadableSettingsFileIsShownAndEndsTheProgram) {
  const std::string settings = drawer / "Orvani.ini";
  // A directory under the settings file's name makes the read fail even for a user with full
  // rights.
  std::filesystem::create_directory(settings);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunProgram(hooks, settings), kSettingsReturnCode);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  const std::string message = "Cannot read settings file \"" + settings + "\": Is a directory";
  EXPECT_EQ(printed, message + "\n");
  EXPECT_EQ(requesters.Texts(), std::vector<std::string>{message});
  // Neither the session thread nor a window nor the GUI loop was reached.
  EXPECT_TRUE(steps.empty());
}

} // namespace
} // namespace orvani
