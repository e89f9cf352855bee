// The program's start and end without any toolkit: module initialisation, the start-up sequence
// that decides where the rendering server comes from, AppStart, and module finalisation. What
// belongs to windows, threads or other layers is plugged in through TProgramHooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/socketcheck.h"

namespace orvani {

// The identity given to the GUI application object, in the order it is set.
struct TApplicationIdentity {
  std::string Title;         // ShortVer
  std::string VersionString; // kVersionString
  std::string Author;
  std::string Copyright;
  std::string Description; // "Browser for classic Amiga"
  std::string HelpFile;    // "PROGDIR:Orvani.guide"
  std::string BaseName;    // "ORVANI", also the base of the scripting port's name
};
TApplicationIdentity ProgramIdentity(); // the identity with Title = ShortVer as it is now

// The parts of start and end that other units fill in. An empty hook skips its step, except
// where a default is named.
struct TProgramHooks {
  // --- module initialisation (before the start-up sequence) ---
  // Opens the TLS library; true when secure connections are available. Empty: unavailable.
  std::function<bool()> OpenTls;

  // --- start-up sequence ---
  // Looks at the network stack. Empty: ProbeIPv4Sockets.
  std::function<TSocketLibrary()> ProbeSockets;
  // The 32-bit millisecond tick counter. Empty: GetTickCount.
  std::function<uint32_t()> TickCount;
  // Seed of the random numbers. Empty: taken from the clock.
  std::function<uint64_t()> RandomSeed;
  // The distributor's base URL in its two forms; the "https://" one is used when UseSSL.
  std::string DistributorHttpsURL;
  std::string DistributorHttpURL;
  // Gives the application object its identity.
  std::function<void(const TApplicationIdentity&)> SetApplicationAttributes;
  // The session start thread: StartWRPThread(url, clientId) and StopWRPThread().
  std::function<void(const std::string& url, const std::string& clientId)> StartWRPThread;
  std::function<void()> StopWRPThread;
  // Creates every window once, in order: MainWindow, LoadingPageWin, BookmarkNameWin, AboutWin,
  // DownloaderWin, BookmarkWindow, BusyWindow, HistoryWin, WebSearchWindow, SearchPrefsWin (the
  // settings window, PrefsWin, follows when first opened). Without it AppStart returns at once and
  // the GUI loop is not run.
  std::function<void()> CreateWindows;
  // Runs the GUI loop until the main window closes, Quit, Abort, or a failed session start.
  std::function<void()> RunGuiLoop;

  // --- module finalisation, called in this order ---
  // Release the page fetch thread and the session start thread, each waited for until it has
  // finished; while waiting, the hook must keep running the calls workers hand to the GUI thread
  // (CheckSynchronize), so that a worker in the middle of delivering its result can finish.
  std::function<void()> ReleaseFetchThread;
  std::function<void()> ReleaseSessionThread;
  std::function<void()> RemoveAboutLogo;  // the About window's logo file
  std::function<void()> StopLookupThread; // stopped and waited for
  // (the settings store is released here)
  std::function<void()> CloseTls;
  std::function<void()> DisposeApplication; // the application object with all windows
};

// Module initialisation after the application object exists: creates Prefs from settingsFile and
// opens the TLS library. Raises TIniFileError when the settings file exists but cannot be read.
void InitialiseModules(const TProgramHooks& hooks, const std::string& settingsFile);
// Whether InitialiseModules found the TLS library.
bool TlsLibraryOpen();

// The start-up sequence: the socket check, tool types, command line, identity, then AppStart with
// the named server, or the session start thread and AppStart("", ""). Returns the program's return
// code: 0, or kNoNetworkReturnCode when the network stack is missing (no window was created).
int RunStartupSequence(const TProgramHooks& hooks);

// Sets OwnServer, OrvaniBaseURL and OrvaniServerToken, then creates the windows and runs the GUI
// loop (see TProgramHooks::CreateWindows).
void AppStart(const std::string& server, const std::string& token, const TProgramHooks& hooks);

// Module finalisation, in the reverse order of initialisation (see TProgramHooks).
void FinaliseModules(const TProgramHooks& hooks);

// Initialisation, start-up sequence and finalisation as one; finalisation runs also when an error
// leaves the sequence, and the error then goes on to the caller. A settings file that cannot be
// read is shown to the user and on standard output and ends the program with kSettingsReturnCode.
int RunProgram(const TProgramHooks& hooks, const std::string& settingsFile);
inline constexpr int kSettingsReturnCode = 10;

// The client identifier sent to the distributor: orvaniVer, a blank, the tick count, a blank, the
// random number, both in decimal.
std::string MakeClientId(const std::string& orvaniVer, uint32_t tick, int32_t random);
// A random number from 0 to 2147483646 from the generator seeded at start.
int32_t ClientRandomNumber();
void SeedRandom(uint64_t seed);

// The distributor address to use: the https form when useSSL, else the http form.
const std::string& ChooseDistributorAddress(bool useSSL, const std::string& httpsForm,
                                            const std::string& httpForm);

} // namespace orvani
