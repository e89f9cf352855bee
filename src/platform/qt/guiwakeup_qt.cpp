// The wake-up of the GUI call queue inside the Qt event loop.
#include "platform/qt/guiwakeup_qt.h"

#include "platform/os/guiqueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

namespace orvani {

namespace {

// At most one invocation is outstanding: the flag is cleared before the queue runs, so a call
// enqueued while it runs posts the next one. Static, so that a worker still inside an old wake-up
// after RemoveGuiWakeUp touches nothing that has gone.
std::atomic<bool> posted{false};
std::atomic<bool> installed{false};

void RunQueue() {
  posted.store(false);
  CheckSynchronize();
}

// Called by workers. The receiver is the application object itself, which outlives every window
// and every worker of the program.
void WakeGuiThread() {
  if (posted.exchange(true))
    return;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    posted.store(false);
    return;
  }
  QMetaObject::invokeMethod(app, &RunQueue, Qt::QueuedConnection);
}

} // namespace

void InstallGuiWakeUp() {
  if (installed.exchange(true))
    return;
  posted.store(false);
  SetGuiWakeUp(&WakeGuiThread);
}

void RemoveGuiWakeUp() {
  if (!installed.exchange(false))
    return;
  SetGuiWakeUp({});
}

} // namespace orvani
