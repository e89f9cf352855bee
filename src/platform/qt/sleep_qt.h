// The busy state: a window put to sleep, or the whole application made busy, shows the busy
// pointer and takes no input (no clicks, keys, wheel, menu shortcuts or close requests of the
// user) until it is woken. Both nest: each true needs its false.
#pragma once

class QWidget;

namespace orvani {

void SetWindowSleep(QWidget* window, bool sleep);
bool WindowAsleep(const QWidget* window);

// All windows at once.
void SetApplicationBusy(bool busy);
bool ApplicationBusy();

// A window that stands for another program's window (the built-in picture viewer) takes input
// even while the application is busy; a window put to sleep itself still sleeps.
void SetBusyExempt(QWidget* window, bool exempt);

} // namespace orvani
