// Start-up sequence, AppStart and the order of the program's end.
#include "app/startup.h"

#include <chrono>
#include <iostream>
#include <random>

#include "app/session.h"
#include "app/startsettings.h"
#include "platform/os/requesters.h"
#include "platform/os/threads.h"
#include "settings/prefsunit.h"

namespace orvani {

namespace {

// Set by InitialiseModules, copied into UseSSL by RunStartupSequence and cleared by
// FinaliseModules, so CloseTls runs only after a successful OpenTls and not twice for one opening.
bool tlsLibraryOpen = false;

// One generator, made on first use, serves both SeedRandom and ClientRandomNumber; unseeded, it
// would give the same numbers in every run.
std::mt19937& RandomGenerator() {
  static std::mt19937 generator;
  return generator;
}

// Calling an empty std::function throws std::bad_function_call, so an unset hook is skipped here.
void Run(const std::function<void()>& hook) {
  if (hook) {
    hook();
  }
}

} // namespace

TApplicationIdentity ProgramIdentity() {
  TApplicationIdentity identity;
  identity.Title = ShortVer;
  identity.VersionString = kVersionString;
  identity.Author = "The Orvani developers";
  identity.Copyright = "Copyright (c) 2026 The Orvani developers";
  identity.Description = "Browser for classic Amiga";
  identity.HelpFile = "PROGDIR:Orvani.guide";
  identity.BaseName = "ORVANI";
  return identity;
}

void SeedRandom(uint64_t seed) {
  // Only the low 32 bits count: seeds that differ by a multiple of 2^32 give the same sequence.
  RandomGenerator().seed(static_cast<std::mt19937::result_type>(seed));
}

int32_t ClientRandomNumber() {
  std::uniform_int_distribution<int32_t> range(0, 2147483646);
  return range(RandomGenerator());
}

std::string MakeClientId(const std::string& orvaniVer, uint32_t tick, int32_t random) {
  // " Orvani 0.7" with tick 1000 and random 42 gives " Orvani 0.7 1000 42", leading blank
  // included.
  return orvaniVer + " " + std::to_string(tick) + " " + std::to_string(random);
}

// Returns a reference to one of the arguments, so the chosen string must outlive its use.
const std::string& ChooseDistributorAddress(bool useSSL, const std::string& httpsForm,
                                            const std::string& httpForm) {
  return useSSL ? httpsForm : httpForm;
}

void InitialiseModules(const TProgramHooks& hooks, const std::string& settingsFile) {
  // Comes before OpenTls: if reading the settings throws, tlsLibraryOpen is still false and
  // FinaliseModules skips CloseTls.
  CreatePrefs(settingsFile);
  // Sockets need no opening on this system; the stack is looked at by SocketCheck.
  tlsLibraryOpen = hooks.OpenTls ? hooks.OpenTls() : false;
}

bool TlsLibraryOpen() {
  return tlsLibraryOpen;
}

void AppStart(const std::string& server, const std::string& token, const TProgramHooks& hooks) {
  OwnServer = !server.empty();
  OrvaniBaseURL = server;
  OrvaniServerToken = token;
  if (!hooks.CreateWindows) {
    return;
  }
  hooks.CreateWindows();
  Run(hooks.RunGuiLoop);
}

int RunStartupSequence(const TProgramHooks& hooks) {
  const int socketResult = SocketCheck(hooks.ProbeSockets ? hooks.ProbeSockets : ProbeIPv4Sockets);
  if (socketResult != 0) {
    return socketResult;
  }
  SeedRandom(hooks.RandomSeed ? hooks.RandomSeed()
                              : static_cast<uint64_t>(
                                    std::chrono::system_clock::now().time_since_epoch().count()));
  NextUrlToLoad.clear();
  // Must precede GetIconSettings, which reads "USESSL" only when this is already true.
  UseSSL = tlsLibraryOpen;
  ServerName.clear();
  ServerToken.clear();
  GetIconSettings();
  GetParams();
  // ProgramIdentity copies ShortVer into the title, so it has to be set before the call below.
  ShortVer = GetLongPrgName();
  if (hooks.SetApplicationAttributes) {
    hooks.SetApplicationAttributes(ProgramIdentity());
  }
  OrvaniVer = GetLongPrgName();

  if (!ServerName.empty()) {
    AppStart(ServerName, ServerToken, hooks);
    return 0;
  }
  const uint32_t tick = hooks.TickCount ? hooks.TickCount() : GetTickCount();
  const std::string clientId = MakeClientId(OrvaniVer, tick, ClientRandomNumber());
  if (hooks.StartWRPThread) {
    // Started before AppStart, which does not return until the GUI loop ends; StopWRPThread
    // therefore runs only after the loop.
    hooks.StartWRPThread(
        ChooseDistributorAddress(UseSSL, hooks.DistributorHttpsURL, hooks.DistributorHttpURL),
        clientId);
  }
  AppStart("", "", hooks);
  Run(hooks.StopWRPThread);
  return 0;
}

// The fetch, session and lookup threads end before the settings and TLS go, and the windows go
// last because a release hook may still reach through them.
void FinaliseModules(const TProgramHooks& hooks) {
  Run(hooks.ReleaseFetchThread);
  Run(hooks.ReleaseSessionThread);
  Run(hooks.RemoveAboutLogo);
  Run(hooks.StopLookupThread);
  DestroyPrefs();
  if (tlsLibraryOpen) {
    Run(hooks.CloseTls);
    tlsLibraryOpen = false;
  }
  Run(hooks.DisposeApplication);
}

int RunProgram(const TProgramHooks& hooks, const std::string& settingsFile) {
  try {
    InitialiseModules(hooks, settingsFile);
  } catch (const TIniFileError& error) {
    std::cout << error.what() << std::endl;
    ShowMessage(error.what());
    FinaliseModules(hooks);
    return kSettingsReturnCode;
  }
  int result = 0;
  try {
    result = RunStartupSequence(hooks);
  } catch (...) {
    // Threads are still waited for and the settings written before the error goes on up.
    FinaliseModules(hooks);
    throw;
  }
  FinaliseModules(hooks);
  return result;
}

} // namespace orvani
