// Qt's part of start and end: the TLS layer, the services, the identity of the application object
// and its event loop.
#include "app/programhooks_qt.h"

#include <QApplication>

#include "platform/amisslsockets.h"
#include "platform/application_qt.h"
#include "platform/services.h"
#include "platform/widgets_qt.h"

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
    QApplication::setApplicationName("Orvani");
    QApplication::setApplicationDisplayName(SystemToQString(identity.Title));
  };
  // Opens the scripting port, runs the loop, then closes the GUI call queue and the port.
  hooks.RunGuiLoop = [&application] { application.Run(); };
  return hooks;
}

} // namespace orvani
