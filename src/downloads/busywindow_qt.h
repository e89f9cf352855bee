// TBusyWindow: the small window shown while the download bar's extra button works in the GUI
// thread (starting a video player or map viewer, asking the itch.io marketplace for a project's
// files): "    Please Wait    ", without close, depth or size gadget and without a drag bar.
#pragma once

#include <QWidget>

class QLabel;

namespace orvani {

class TBusyWindow : public QWidget {
public:
  explicit TBusyWindow(QWidget* parent = nullptr);

  QLabel* Text() const { return text_; }

private:
  QLabel* text_ = nullptr;
};

// The one busy window, created at program start; null before and after.
extern TBusyWindow* BusyWindow;

// Shows the busy window and lets it be drawn before the caller blocks the GUI thread (input is
// not handled meanwhile). Does nothing while there is no busy window.
void OpenBusy();
// Closes (hides) the busy window.
void CloseBusy();

} // namespace orvani
