// The orvani program: answers "--help" and "--version" without a window, otherwise makes the
// application object and runs the program's start, GUI loop and end.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/programhooks_qt.h"
#include "app/startup.h"
#include "platform/os/drawers.h"
#include "platform/os/endsignals.h"
#include "platform/os/tooltypes.h"
#include "platform/qt/application_qt.h"
#include "platform/qt/clipboard_qt.h"
#include "platform/qt/displaycheck_qt.h"
#include "platform/qt/requesters_qt.h"
#include "settings/prefsunit.h"

int main(int argc, char** argv) {
  using namespace orvani;
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto information = InformationRequest(arguments)) {
    std::cout << *information << std::flush;
    return 0;
  }
  IgnoreFileSizeSignal();
  const int endSignalPipe = InstallEndSignals();
  SetProgramArguments(argc, argv);
  // The application object comes first and goes last: it owns every window. Making it marks this
  // thread as the GUI thread.
  WatchForMissingDisplay(kNoDisplayReturnCode);
  TQtApplication qtApplication(argc, argv);
  StopWatchingForMissingDisplay();
  TApplication application;
  application.SetEndSignalPipe(endSignalPipe);
  InstallDesktopClipboard();
  TQtRequesters requesters;
  SetRequesterHandler(&requesters);
  int result = 0;
  try {
    result = RunProgram(MakeProgramHooks(application), SettingsFileName());
  } catch (const std::exception& error) {
    std::cout << error.what() << std::endl;
    result = 20;
  }
  SetRequesterHandler(nullptr);
  RemoveDesktopClipboard();
  // T: goes on every way out: a normal end, a failed session start, an error, an end signal.
  RemoveTempDrawer();
  RaiseCaughtEndSignal();
  return result;
}
