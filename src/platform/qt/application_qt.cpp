// The application object on Qt.
#include "platform/qt/application_qt.h"

#include "platform/os/guiqueue.h"
#include "platform/qt/guiwakeup_qt.h"
#include "platform/qt/sleep_qt.h"
#include "platform/qt/toolkitsettings_qt.h"
#include "platform/qt/windowid_qt.h"
#include "platform/qt/windowplacement_qt.h"

#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace orvani {

// An exception derived from std::exception ends here and makes the result false, as for an event
// nobody handled.
bool TQtApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    std::cout << e.what() << std::endl;
  }
  return false;
}

namespace {

// Does not own the object; the constructor sets it and the destructor clears it only if it still
// points to that object.
TApplication* instance = nullptr;

// Ends the GUI loop once the main window has closed: a close request that the window's handler
// accepted hides the window, and that hide ends the loop. Looking from a timer instead would run
// inside any loop the close handler opens (a message box), while the window is still shown.
class TMainWindowWatcher : public QObject {
public:
  // The window is the parent, so the watcher dies with it.
  explicit TMainWindowWatcher(QWidget* window) : QObject(window) {
    window->installEventFilter(this);
  }

  // Returns false for every event, so the window still gets them all. A close is seen here before
  // the window's handler decides on it, which is why closing_ only notes the request and the hide
  // that follows confirms it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
    case QEvent::Close:
      closing_ = true;
      // A window closed while hidden sends no hide: the loop ends once its handler has run.
      if (!static_cast<QWidget*>(watched)->isVisible()) {
        QPointer<QWidget> window = static_cast<QWidget*>(watched);
        // The timer fires once control is back in an event loop; a window shown again by then
        // keeps the program running.
        QTimer::singleShot(0, this, [window] {
          if (window && !window->isVisible())
            QCoreApplication::quit();
        });
      }
      break;
    case QEvent::Show:
      closing_ = false;
      break;
    case QEvent::Hide:
      // A spontaneous hide comes from the window system, for example on minimising, and does not
      // count as closing.
      if (closing_ && !event->spontaneous()) {
        closing_ = false;
        // The context is qApp, not this, so the quit still happens when the window and its watcher
        // are deleted right after the hide.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
      }
      break;
    default:
      break;
    }
    return false;
  }

private:
  bool closing_ = false; // a close request was seen and the window has not been shown since
};

} // namespace

// Both pointers turn null by themselves when the window is deleted, since the watcher is its
// child.
struct TApplication::TPrivate {
  QPointer<QWidget> mainWindow;
  QPointer<TMainWindowWatcher> watcher;
  int busyDepth = 0;
};

// For "$VER: Orvani 0.7" the text left after the prefix is " Orvani 0.7": the name starts at 1,
// the space after it is at 7, the number runs from 8 to the end, giving "0.7".
std::string VersionNumberOf(const std::string& versionString) {
  std::string text = versionString;
  if (text.rfind("$VER:", 0) == 0)
    text.erase(0, 5);
  // The words: name, number, date in brackets.
  size_t pos = text.find_first_not_of(' ');
  if (pos == std::string::npos)
    return "";
  pos = text.find(' ', pos);
  if (pos == std::string::npos)
    return "";
  pos = text.find_first_not_of(' ', pos);
  // A bracket straight after the name is the date, so there is no number to return.
  if (pos == std::string::npos || text[pos] == '(')
    return "";
  const size_t end = text.find(' ', pos);
  return text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

// The port is only tied to the host here; Run opens it, when the base name is known.
TApplication::TApplication() : d_(new TPrivate), port_(ApplicationARexxHost()) {
  instance = this;
  SetGuiThread();
  InstallGuiWakeUp();
  ApplyToolkitSettings(LoadToolkitSettings(ToolkitSettingsPath()));
  InstallWindowPlacement();
}

TApplication::~TApplication() {
  port_.Close();
  ApplicationARexxHost().OnQuit = nullptr;
  // Undoes the levels still open one by one, so that each SetApplicationBusy(true) made here gets
  // its counterpart.
  while (d_->busyDepth > 0)
    SetBusy(false);
  RemoveGuiWakeUp();
  if (instance == this)
    instance = nullptr;
}

TApplication* TApplication::Instance() {
  return instance;
}

void TApplication::SetTitle(const std::string& title) {
  ApplicationARexxHost().Info.Title = title;
}

void TApplication::SetVersion(const std::string& version) {
  ApplicationARexxHost().Info.Version = version;
  QCoreApplication::setApplicationVersion(QString::fromStdString(VersionNumberOf(version)));
}

void TApplication::SetAuthor(const std::string& author) {
  ApplicationARexxHost().Info.Author = author;
}

void TApplication::SetCopyright(const std::string& copyright) {
  ApplicationARexxHost().Info.Copyright = copyright;
}

void TApplication::SetDescription(const std::string& description) {
  ApplicationARexxHost().Info.Description = description;
}

void TApplication::SetHelpFile(const std::string& helpFile) {
  helpFile_ = helpFile;
}

void TApplication::SetBaseName(const std::string& baseName) {
  ApplicationARexxHost().Info.BaseName = baseName;
}

// The old watcher goes first, which also removes its event filter, so only the current main window
// can end the loop. Null leaves no main window.
void TApplication::SetMainWindow(QWidget* window) {
  delete d_->watcher;
  d_->mainWindow = window;
  if (window != nullptr)
    d_->watcher = new TMainWindowWatcher(window);
}

QWidget* TApplication::MainWindow() const {
  return d_->mainWindow;
}

void TApplication::SetBusy(bool busy) {
  // A surplus false is dropped, so the depth never falls below zero. After true, true, false the
  // depth is 1 and Busy still holds.
  if (!busy && d_->busyDepth == 0)
    return;
  d_->busyDepth += busy ? 1 : -1;
  SetApplicationBusy(busy);
}

bool TApplication::Busy() const {
  return d_->busyDepth > 0;
}

void TApplication::AboutToolkit(QWidget* parent) {
  QMessageBox::aboutQt(parent);
}

void TApplication::OpenToolkitSettings(QWidget* parent) {
  OpenToolkitSettingsWindow(parent);
}

// Run closes the GUI queue when its loop ends, so the queue is reopened and the wake-up installed
// again at each start.
int TApplication::Run() {
  SetGuiThread();
  ReopenGuiQueue();
  InstallGuiWakeUp();
  TARexxHost& host = ApplicationARexxHost();
  // Closing the window rather than quitting lets its close handler refuse; if it accepts, the
  // watcher ends the loop.
  host.OnQuit = [this] {
    if (d_->mainWindow)
      d_->mainWindow->close();
    else
      QCoreApplication::quit();
  };
  const std::string& baseName = host.Info.BaseName;
  if (!baseName.empty()) {
    try {
      port_.Open(baseName, PortOptions);
    } catch (const TPortError& e) {
      std::cout << "Scripting port not opened: " << e.what() << std::endl;
    }
  }
  if (d_->mainWindow) {
    // Qt's own rule of quitting with the last window is switched off, leaving that decision to the
    // watcher. Without a main window Qt's rule stays as it was.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!d_->mainWindow->isVisible())
      d_->mainWindow->show();
  }
  // An interrupt or termination request ends the loop as Quit would, without asking anything.
  std::unique_ptr<QSocketNotifier> endSignals;
  if (endSignalPipe_ >= 0) {
    endSignals = std::make_unique<QSocketNotifier>(endSignalPipe_, QSocketNotifier::Read);
    QObject::connect(endSignals.get(), &QSocketNotifier::activated, [this] {
      unsigned char byte = 0;
      // Empties the pipe so that no leftover byte sets off a later loop. The reading end must be
      // non-blocking, or the read after the last byte would wait here.
      while (::read(endSignalPipe_, &byte, 1) == 1) {
      }
      QCoreApplication::exit(0);
    });
  }
  const int rc = QApplication::exec();
  endSignals.reset();
  CloseGuiQueue();
  SaveAllWindowGeometry();
  port_.Close();
  // Cleared after the port has closed, so the handler is there for as long as commands can arrive;
  // it captures this and must not outlive the object.
  host.OnQuit = nullptr;
  return rc;
}

} // namespace orvani
