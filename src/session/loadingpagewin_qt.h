// TLoadingPageWin: the waiting window shown while the session start thread asks the distributor
// for a server: "Starting WRP Session, Please Wait" and "Abort", which ends the program.
#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace orvani {

class TLoadingPageWin : public QWidget {
public:
  explicit TLoadingPageWin(QWidget* parent = nullptr);

  // "Abort": ends the GUI application loop. Set by the owner (the start-up or the main window);
  // while it is empty, "Abort" ends the running Qt event loop itself.
  std::function<void()> OnAbort;

  void AbortClick();

  QPushButton* AbortButton() const { return abortButton_; }

private:
  QPushButton* abortButton_ = nullptr;
};

// The one waiting window, created at start-up whether or not a distributor session is used; null
// before.
extern TLoadingPageWin* LoadingPageWin;

} // namespace orvani
