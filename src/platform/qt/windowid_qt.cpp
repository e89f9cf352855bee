// Window identifiers and the geometry they keep.
#include "platform/qt/windowid_qt.h"

#include "platform/os/windowgeometry.h"
#include "platform/qt/windowplacement_qt.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <iostream>
#include <optional>

namespace orvani {

namespace {

constexpr const char* kWindowIdProperty = "orvaniWindowId";

struct TGeometryFile {
  std::string path;
  std::optional<TWindowGeometryStore> store; // read on first use
};

TGeometryFile& GeometryFile() {
  static TGeometryFile file;
  return file;
}

TWindowGeometryStore& Store() {
  TGeometryFile& file = GeometryFile();
  if (file.path.empty())
    file.path = TWindowGeometryStore::DefaultPath();
  if (!file.store)
    file.store = TWindowGeometryStore::Load(file.path);
  return *file.store;
}

void WriteStore() {
  try {
    Store().Save(GeometryFile().path);
  } catch (const std::exception& e) {
    std::cout << "Window positions not saved: " << e.what() << std::endl;
  }
}

void Remember(QWidget* window, const std::string& id) {
  // The window's own area and its frame, in the reference PlaceWindow restores.
  Store().Set(id, GeometryOf(window));
}

// Opens the window where it was left, else at its first place; wholly on a screen either way.
void Restore(QWidget* window, const std::string& id) {
  PlaceWindow(window, Store().Get(id));
}

// Watches one window: restores on show, stores on hide.
class TWindowIdWatcher : public QObject {
public:
  TWindowIdWatcher(QWidget* window, std::string id) : QObject(window), id_(std::move(id)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Show:
      Restore(window, id_);
      break;
    case QEvent::Hide: // closing a window hides it
      Remember(window, id_);
      WriteStore();
      break;
    default:
      break;
    }
    return false;
  }

private:
  std::string id_;
};

} // namespace

void SetWindowId(QWidget* window, const std::string& id) {
  if (!ValidWindowId(id) || !WindowId(window).empty())
    return;
  window->setProperty(kWindowIdProperty, QString::fromStdString(id));
  new TWindowIdWatcher(window, id);
}

std::string WindowId(const QWidget* window) {
  return window->property(kWindowIdProperty).toString().toStdString();
}

void SaveAllWindowGeometry() {
  bool any = false;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const std::string id = WindowId(window);
    if (!id.empty() && window->isVisible()) {
      Remember(window, id);
      any = true;
    }
  }
  if (any)
    WriteStore();
}

void SetWindowGeometryFile(const std::string& path) {
  TGeometryFile& file = GeometryFile();
  file.path = path;
  file.store.reset();
}

} // namespace orvani
