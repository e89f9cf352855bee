// Qt's part of start and end: the TLS layer, the services, the identity of the application object,
// the windows, its event loop, and the ends of the page fetch and link lookup threads.
#include "app/programhooks_qt.h"

#include <QApplication>

#include "app/programwindows_qt.h"
#include "browser/mainwinunit_qt.h"
#include "platform/aboutunit_qt.h"
#include "platform/amisslsockets.h"
#include "platform/net/services.h"
#include "platform/qt/application_qt.h"
#include "protocol/getposthreadunit.h"
#include "session/wrpstartthread.h"

namespace orvani {

TProgramHooks MakeProgramHooks(TApplication& application) {
  TProgramHooks hooks;
  hooks.OpenTls = OpenAmiSSL;
  hooks.CloseTls = CloseAmiSSL;
  const TServices services = Services();
  hooks.DistributorHttpsURL = services.DistributorHttpsUrl;
  hooks.DistributorHttpURL = services.DistributorHttpUrl;
  hooks.SetApplicationAttributes = [&application](const TApplicationIdentity& identity) {
    application.SetTitle(identity.Title);
    application.SetVersion(identity.VersionString);
    application.SetAuthor(identity.Author);
    application.SetCopyright(identity.Copyright);
    application.SetDescription(identity.Description);
    application.SetHelpFile(identity.HelpFile);
    application.SetBaseName(identity.BaseName);
    // No display name is set: Qt would append it to every window title on X11, and the main
    // window's title must read exactly "Orvani - " + the page title.
    QApplication::setApplicationName("Orvani");
  };
  hooks.StartWRPThread = StartWRPThread;
  hooks.StopWRPThread = StopWRPThread;
  hooks.CreateWindows = [&application] { CreateProgramWindows(application); };
  // Opens the scripting port, runs the loop, then closes the GUI call queue and the port.
  hooks.RunGuiLoop = [&application] {
    application.Run();
    // The program is ending. What is left (ending the distributor session, waiting for threads)
    // can take seconds, in which no window would be redrawn: they go at once.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      window->hide();
    }
  };
  hooks.ReleaseFetchThread = [] {
    if (MainWindow != nullptr) {
      MainWindow->Loads.ReleaseFetch();
    }
  };
  hooks.ReleaseSessionThread = ReleaseWRPThread;
  hooks.RemoveAboutLogo = DestroyLogo;
  hooks.StopLookupThread = KillThread;
  hooks.DisposeApplication = DisposeProgramWindows;
  return hooks;
}

} // namespace orvani
