// Qt's part of start and end: the identity of the application object and its event loop.
#include "app/programhooks_qt.h"

#include <QApplication>
#include <QString>

#include "app/session.h"
#include "platform/amisslsockets.h"
#include "platform/codepage.h"
#include "platform/guiqueue.h"
#include "platform/services.h"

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

TProgramHooks MakeProgramHooks(QApplication& app) {
  TProgramHooks hooks;
  hooks.OpenTls = OpenAmiSSL;
  hooks.CloseTls = CloseAmiSSL;
  const TServices services = Services();
  hooks.DistributorHttpsURL = services.DistributorHttpsUrl;
  hooks.DistributorHttpURL = services.DistributorHttpUrl;
  hooks.SetApplicationAttributes = [&app](const TApplicationIdentity& identity) {
    app.setApplicationDisplayName(ToQt(identity.Title));
    app.setApplicationName("Orvani");
    app.setApplicationVersion(VersionNumber(GetLongPrgName()));
  };
  hooks.RunGuiLoop = [&app] {
    app.exec();
    // Workers that deliver a result from now on must not wait for a loop that is gone.
    CloseGuiQueue();
  };
  return hooks;
}

} // namespace orvani
