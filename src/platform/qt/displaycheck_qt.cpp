// The missing display at start.
#include "platform/qt/displaycheck_qt.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orvani {

namespace {

// State shared by the message handler and the two functions that start and end the watch; held
// keeps the messages in order of arrival.
struct TWatch {
  std::mutex mutex;
  int exitCode = 1;
  QtMessageHandler previous = nullptr;
  std::vector<std::pair<QtMsgType, std::string>> held;
};

// A message handler gets no user data, so it reaches the state through this function.
TWatch& Watch() {
  static TWatch watch;
  return watch;
}

// Qt's words when no platform plugin could be started.
bool IsPlatformFailure(const QString& message) {
  // Matches Qt's literal wording; a message worded differently is treated like any other.
  return message.contains(QStringLiteral("no Qt platform plugin could be initialized"));
}

void WatchingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  TWatch& watch = Watch();
  if (type == QtFatalMsg && IsPlatformFailure(message)) {
    const char* display = std::getenv("DISPLAY");
    const std::string text = NoDisplayText(display == nullptr ? "" : display);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    // Ends the process before Qt can abort on the fatal message. No destructors or exit handlers
    // run, hence the explicit flush above.
    std::_Exit(watch.exitCode);
  }
  std::lock_guard<std::mutex> lock(watch.mutex);
  // Other fatal messages are passed on at once, because Qt aborts after the handler returns and a
  // held message would be lost.
  if (type == QtFatalMsg && watch.previous != nullptr) {
    watch.previous(type, context, message);
    return;
  }
  watch.held.emplace_back(type, message.toStdString());
}

} // namespace

// An empty name and an unset DISPLAY give the same first sentence.
std::string NoDisplayText(const std::string& display) {
  std::string text = display.empty() ? "Orvani: no display found (DISPLAY is not set).\n"
                                     : "Orvani: no display found: the X display \"" + display +
                                           "\" named in DISPLAY does not answer.\n";
  text += "Orvani opens windows and needs a graphical desktop: start it on one, or name a running "
          "X display in DISPLAY (for example DISPLAY=:0).\n"
          "Scripts and tests without a display can set QT_QPA_PLATFORM=offscreen.\n";
  return text;
}

void WatchForMissingDisplay(int exitCode) {
  TWatch& watch = Watch();
  // Stored before the handler goes in, which may need it at once.
  watch.exitCode = exitCode;
  watch.previous = qInstallMessageHandler(WatchingHandler);
}

void StopWatchingForMissingDisplay() {
  TWatch& watch = Watch();
  // Must precede the replay, or the messages below would be held again.
  qInstallMessageHandler(watch.previous);
  std::vector<std::pair<QtMsgType, std::string>> held;
  {
    std::lock_guard<std::mutex> lock(watch.mutex);
    // Taken out under the lock but replayed without it.
    held.swap(watch.held);
  }
  for (const auto& [type, text] : held) {
    const QString message = QString::fromStdString(text);
    switch (type) {
    case QtDebugMsg:
      qDebug("%s", qUtf8Printable(message));
      break;
    case QtInfoMsg:
      qInfo("%s", qUtf8Printable(message));
      break;
    // Critical messages are replayed as warnings too; the source context of a message is not kept.
    default:
      qWarning("%s", qUtf8Printable(message));
      break;
    }
  }
}

} // namespace orvani
