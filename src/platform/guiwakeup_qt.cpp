// The wake-up of the GUI call queue inside the Qt event loop.
#include "platform/guiwakeup_qt.h"

#include "platform/guiqueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <memory>

namespace orvani {

namespace {

// The receiver of the posted invocations, living in the GUI thread. At most one invocation is
// outstanding: the flag is cleared before the queue runs, so a call enqueued while it runs posts
// the next one.
struct TWakeUp {
  QObject receiver;
  std::atomic<bool> posted{false};
};

std::unique_ptr<TWakeUp>& WakeUpInstance() {
  static std::unique_ptr<TWakeUp> instance;
  return instance;
}

} // namespace

void InstallGuiWakeUp() {
  std::unique_ptr<TWakeUp>& instance = WakeUpInstance();
  if (instance)
    return;
  instance = std::make_unique<TWakeUp>();
  TWakeUp* wake = instance.get();
  SetGuiWakeUp([wake] {
    if (wake->posted.exchange(true))
      return;
    QMetaObject::invokeMethod(
        &wake->receiver,
        [wake] {
          wake->posted.store(false);
          CheckSynchronize();
        },
        Qt::QueuedConnection);
  });
}

void RemoveGuiWakeUp() {
  std::unique_ptr<TWakeUp>& instance = WakeUpInstance();
  if (!instance)
    return;
  // After this returns no worker calls the old wake-up any more, so its receiver can go.
  SetGuiWakeUp({});
  instance.reset();
}

} // namespace orvani
