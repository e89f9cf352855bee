// Placing windows as they open.
#include "platform/qt/windowplacement_qt.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <vector>

#include "platform/qt/application_qt.h"
#include "platform/qt/windowid_qt.h"

namespace orvani {

namespace {

constexpr const char* kPlacedProperty = "orvaniPlaced";

// What a window manager's frame is taken to be before any window has been framed: a title bar
// and thin borders, erring on the large side so that the title bar stays on the screen.
constexpr TFrameMargins kGuessedFrame{4, 32, 4, 8};

TScreenArea AreaOf(const QScreen* screen) {
  const QRect r = screen->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

QWidget* ProgramMainWindow() {
  TApplication* application = TApplication::Instance();
  return application != nullptr ? application->MainWindow() : nullptr;
}

// The frame of a window already framed: the main window's, else any shown window's.
TFrameMargins KnownFrame(const QWidget* except) {
  std::vector<const QWidget*> candidates;
  if (const QWidget* main = ProgramMainWindow())
    candidates.push_back(main);
  for (const QWidget* w : QApplication::topLevelWidgets())
    candidates.push_back(w);
  for (const QWidget* w : candidates) {
    if (w != except && w->isVisible()) {
      const TFrameMargins frame = GeometryOf(w).Frame;
      if (frame.Known())
        return frame;
    }
  }
  return kGuessedFrame;
}

void Apply(QWidget* window, const TWindowGeometry& g) {
  window->setGeometry(g.Left, g.Top, g.Width, g.Height);
}

void PlaceStored(QWidget* window, const TWindowGeometry& stored) {
  const TFrameMargins frame = stored.Frame.Known() ? stored.Frame : KnownFrame(window);
  std::vector<TScreenArea> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.push_back(AreaOf(screen));
  if (!areas.empty())
    Apply(window, PlaceOnAreas(stored, frame, areas));
}

void PlaceFirst(QWidget* window) {
  QWidget* main = ProgramMainWindow();
  const bool overMain = main != nullptr && main != window && main->isVisible();
  const QScreen* screen = overMain ? main->screen() : window->screen();
  if (screen == nullptr)
    screen = QGuiApplication::primaryScreen();
  if (screen == nullptr)
    return;
  const TScreenArea area = AreaOf(screen);
  const TFrameMargins frame = KnownFrame(window);
  // A window that chose its first size keeps it; the others get the size their content asks
  // for (not Qt's two thirds of the screen).
  const QSize hint = window->sizeHint().expandedTo(window->minimumSizeHint());
  QSize size = window->testAttribute(Qt::WA_Resized) || hint.isEmpty() ? window->size() : hint;
  size = size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
  size = size.expandedTo(QSize(1, 1));
  const QRect around =
      overMain ? main->geometry() : QRect(area.Left, area.Top, area.Width, area.Height);
  TWindowGeometry g{around.center().x() - size.width() / 2,
                    around.center().y() - size.height() / 2,
                    size.width(),
                    size.height(),
                    {}};
  // A window its own code has put somewhere keeps that place, as far as the screen allows.
  if (window->testAttribute(Qt::WA_Moved)) {
    g.Left = window->x();
    g.Top = window->y();
  }
  Apply(window, KeepInside(g, frame, area));
}

// Places windows without an identifier at their first opening.
class TPlacementWatcher : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
      return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || window->windowType() != Qt::Window || !WindowId(window).empty() ||
        window->property(kPlacedProperty).toBool())
      return false;
    window->setProperty(kPlacedProperty, true);
    PlaceWindow(window, std::nullopt);
    return false;
  }
};

} // namespace

TWindowGeometry GeometryOf(const QWidget* window) {
  const bool whole = window->isMaximized() || window->isFullScreen();
  const QRect own =
      whole && window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  TWindowGeometry g{own.x(), own.y(), own.width(), own.height(), {}};
  g.Frame = {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
             outer.bottom() - inner.bottom()};
  return g;
}

void PlaceWindow(QWidget* window, const std::optional<TWindowGeometry>& stored) {
  if (window->isMaximized() || window->isFullScreen())
    return;
  if (stored)
    PlaceStored(window, *stored);
  else
    PlaceFirst(window);
}

void InstallWindowPlacement() {
  static TPlacementWatcher* watcher = nullptr;
  if (watcher == nullptr) {
    watcher = new TPlacementWatcher;
    qApp->installEventFilter(watcher);
  }
}

} // namespace orvani
