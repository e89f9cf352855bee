// Qt's part of start and end: the identity of the application object and its event loop.
#include "app/programhooks_qt.h"

#include <QApplication>
#include <QString>

#include "app/programwindows_qt.h"
#include "app/session.h"
#include "platform/amisslsockets.h"
#include "platform/application_qt.h"
#include "platform/codepage.h"
#include "platform/guiqueue.h"
#include "platform/services.h"
#include "protocol/getposthreadunit.h"
#include "protocol/networkthread.h"

namespace orvani {

namespace {

QString ToQt(const std::string& text) {
  return QString::fromStdString(SystemToUtf8(text));
}

// "0.7" from " Orvani 0.7": the last word of the program's name-and-version text.
QString VersionNumber(const std::string& longName) {
  const size_t blank = longName.find_last_of(' ');
  return ToQt(blank == std::string::npos ? longName : longName.substr(blank + 1));
}

} // namespace

TProgramHooks MakeProgramHooks(QApplication& app, TApplication& application) {
  TProgramHooks hooks;
  hooks.OpenTls = OpenAmiSSL;
  hooks.CloseTls = CloseAmiSSL;
  const TServices services = Services();
  hooks.DistributorHttpsURL = services.DistributorHttpsUrl;
  hooks.DistributorHttpURL = services.DistributorHttpUrl;
  hooks.SetApplicationAttributes = [&app, &application](const TApplicationIdentity& identity) {
    application.SetTitle(identity.Title);
    application.SetVersion(identity.VersionString);
    application.SetAuthor(identity.Author);
    application.SetCopyright(identity.Copyright);
    application.SetDescription(identity.Description);
    application.SetHelpFile(identity.HelpFile);
    application.SetBaseName(identity.BaseName);
    app.setApplicationDisplayName(ToQt(identity.Title));
    app.setApplicationName("Orvani");
    app.setApplicationVersion(VersionNumber(GetLongPrgName()));
  };
  hooks.CreateWindows = [&application] { CreateProgramWindows(application); };
  // The loop opens the scripting port and the main window; when it ends, workers that deliver a
  // result no longer wait for it.
  hooks.RunGuiLoop = [&application] { application.Run(); };
  hooks.ReleaseFetchThread = FreeNetworkThread;
  hooks.StopLookupThread = KillThread;
  hooks.DisposeApplication = DisposeProgramWindows;
  return hooks;
}

} // namespace orvani
