#include "downloads/busywindow_qt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/qt/widgets_qt.h"

namespace orvani {

TBusyWindow* BusyWindow = nullptr;

TBusyWindow::TBusyWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("BusyWindow"));
  setWindowTitle(QStringLiteral("Busy"));
  text_ = new QLabel(QStringLiteral("    Please Wait    "), this);
  text_->setObjectName(QStringLiteral("BusyText"));
  text_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  // 10 pixels of inner space above and below the text; the sides keep the style's margins.
  const QMargins style = layout->contentsMargins();
  layout->setContentsMargins(style.left(), 10, style.right(), 10);
  layout->addWidget(text_);
  setFixedSize(sizeHint());
}

void OpenBusy() {
  if (BusyWindow == nullptr) {
    return;
  }
  CenterOverActiveWindow(BusyWindow);
  BusyWindow->show();
  BusyWindow->raise();
  // The caller blocks the GUI thread next: let the window be mapped and painted first.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CloseBusy() {
  if (BusyWindow != nullptr) {
    BusyWindow->hide();
  }
}

} // namespace orvani
