// Window sleep and the application's busy state.
#include "platform/qt/sleep_qt.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <map>

namespace orvani {

namespace {

// Swallows the user's input to sleeping windows. Installed on the application once.
class TSleepFilter : public QObject {
public:
  struct TSleeper {
    int count = 0;
    bool hadCursor = false; // the window's own cursor, given back when it wakes
    QCursor cursor;
  };
  std::map<const QWidget*, TSleeper> sleeping;
  int busy = 0;
  // Exempt windows, each with the connection that forgets it when it goes away.
  std::map<const QWidget*, QMetaObject::Connection> exempt;

  bool Blocked(const QWidget* widget) const {
    const QWidget* window = widget->window();
    return (busy > 0 && exempt.count(window) == 0) || sleeping.count(window) != 0;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType())
      return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
      return Blocked(static_cast<QWidget*>(watched));
    case QEvent::ShortcutOverride:
      // Claiming the key for the sleeping widget keeps menu shortcuts from firing; the key press
      // that follows is swallowed above.
      if (Blocked(static_cast<QWidget*>(watched))) {
        event->accept();
        return true;
      }
      return false;
    case QEvent::Close:
      // The user's close request (window manager) waits; the program may still close it.
      if (event->spontaneous() && Blocked(static_cast<QWidget*>(watched))) {
        event->ignore();
        return true;
      }
      return false;
    default:
      return false;
    }
  }
};

TSleepFilter& Filter() {
  static QPointer<TSleepFilter> filter;
  if (!filter) {
    filter = new TSleepFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
  }
  return *filter;
}

} // namespace

void SetWindowSleep(QWidget* window, bool sleep) {
  window = window->window();
  TSleepFilter& filter = Filter();
  auto it = filter.sleeping.find(window);
  if (sleep) {
    if (it == filter.sleeping.end()) {
      TSleepFilter::TSleeper& sleeper = filter.sleeping[window];
      sleeper.count = 1;
      sleeper.hadCursor = window->testAttribute(Qt::WA_SetCursor);
      sleeper.cursor = window->cursor();
      window->setCursor(Qt::WaitCursor);
      // A window that goes away while asleep leaves no entry behind.
      QObject::connect(window, &QObject::destroyed, &filter,
                       [window] { Filter().sleeping.erase(window); });
    } else {
      ++it->second.count;
    }
    return;
  }
  if (it == filter.sleeping.end())
    return;
  if (--it->second.count == 0) {
    if (it->second.hadCursor)
      window->setCursor(it->second.cursor);
    else
      window->unsetCursor();
    filter.sleeping.erase(it);
    QObject::disconnect(window, &QObject::destroyed, &filter, nullptr);
  }
}

bool WindowAsleep(const QWidget* window) {
  return Filter().sleeping.count(window->window()) != 0;
}

void SetApplicationBusy(bool busy) {
  TSleepFilter& filter = Filter();
  if (busy) {
    if (filter.busy++ == 0)
      QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (filter.busy > 0) {
    if (--filter.busy == 0)
      QApplication::restoreOverrideCursor();
  }
}

bool ApplicationBusy() {
  return Filter().busy > 0;
}

void SetBusyExempt(QWidget* window, bool exempt) {
  window = window->window();
  TSleepFilter& filter = Filter();
  const auto it = filter.exempt.find(window);
  if (!exempt) {
    if (it != filter.exempt.end()) {
      QObject::disconnect(it->second);
      filter.exempt.erase(it);
    }
    return;
  }
  if (it == filter.exempt.end()) {
    filter.exempt[window] = QObject::connect(window, &QObject::destroyed, &filter,
                                             [window] { Filter().exempt.erase(window); });
  }
}

} // namespace orvani
