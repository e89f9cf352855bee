// Waiting on a condition inside a running Qt event loop, for the window tests.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>

namespace orvani::test {

// Runs the event loop until done() holds or a generous bound passes; returns done().
inline bool RunLoopUntil(const std::function<bool()>& done, int boundMs = 20000) {
  if (done())
    return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done())
      loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

} // namespace orvani::test
