// TApplication: the program's application object on Qt. It carries the program's identity (title,
// version string, author, copyright, description, help file, base name), the busy state, the
// toolkit's own about and settings windows and the scripting port named after the base name, and
// runs the GUI loop, which ends when the main window closes.
#pragma once

#include "platform/os/arexxhost.h"

#include <QApplication>
#include <memory>
#include <string>

class QWidget;

namespace orvani {

// The Qt application the program creates first. A failure that an event handler does not catch
// ends that handler; its message goes to standard output as one line and the loop goes on
// (exceptions must not run through Qt's own frames).
class TQtApplication : public QApplication {
public:
  TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

class TApplication {
public:
  // Needs a QApplication. The calling thread becomes the GUI thread; the wake-up of the GUI call
  // queue is installed and the toolkit settings of the program drawer are applied.
  TApplication();
  // Closes the port and removes the wake-up.
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The one application object while it exists, else null.
  static TApplication* Instance();

  void SetTitle(const std::string& title);
  // The version string ("$VER: Orvani 0.7 (02.12.2026)"); Qt's application version becomes the
  // version number in it ("0.7").
  void SetVersion(const std::string& version);
  void SetAuthor(const std::string& author);
  void SetCopyright(const std::string& copyright);
  void SetDescription(const std::string& description);
  void SetHelpFile(const std::string& helpFile);
  // Also the base of the scripting port's name (Run opens "<base>.1" or the next free one).
  void SetBaseName(const std::string& baseName);

  const TApplicationInfo& Info() const { return ApplicationARexxHost().Info; }
  const std::string& HelpFile() const { return helpFile_; }

  // The loop ends when this window closes; the scripting command "QUIT" closes it (as the user
  // would, so that its close handler runs). Without a main window "QUIT" ends the loop at once.
  void SetMainWindow(QWidget* window);
  QWidget* MainWindow() const;

  // The busy state of all windows (busy pointer, no input); nests.
  void SetBusy(bool busy);
  bool Busy() const;

  // "MUI...": the toolkit's about window, which is Qt's own.
  void AboutToolkit(QWidget* parent);
  // "MUI ...": the toolkit's settings window for this program (style and font).
  void OpenToolkitSettings(QWidget* parent);

  // Opens the scripting port (a port that cannot be opened is reported on standard output and
  // the program runs without it), runs the GUI loop, then closes the GUI call queue, stores the
  // geometry of windows still open and closes the port. Returns the loop's exit code.
  int Run();
  // The reading end of the end-signal pipe (InstallEndSignals): while Run's loop runs, a byte
  // arriving there ends it.
  void SetEndSignalPipe(int fd) { endSignalPipe_ = fd; }
  // "" while no port is open.
  std::string PortName() const { return port_.Name(); }
  // Options of the port that Run opens (tests use a directory of their own).
  TPortServerOptions PortOptions;

private:
  struct TPrivate;
  std::unique_ptr<TPrivate> d_;
  TARexxPort port_;
  std::string helpFile_;
  int endSignalPipe_ = -1;
};

// The version number in a version string: "$VER: Orvani 0.7 (02.12.2026)" gives "0.7", the word
// after the name; "" when there is none.
std::string VersionNumberOf(const std::string& versionString);

} // namespace orvani
