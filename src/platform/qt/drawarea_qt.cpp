// The base of the drawing areas.
#include "platform/qt/drawarea_qt.h"

#include "platform/qt/widgets_qt.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>
#include <QWheelEvent>
#include <QtMath>

namespace orvani {

namespace {

// Rows of the platform's US keyboard: the first key's code and the keys in order.
struct TKeyRow {
  uint16_t first;
  const char* keys;
};
constexpr TKeyRow kRows[] = {
    {0x01, "1234567890"}, {0x10, "QWERTYUIOP"}, {0x20, "ASDFGHJKL"}, {0x31, "ZXCVBNM"}};

// The numeric pad's digits 0 to 9.
constexpr uint16_t kPadDigits[] = {0x0F, 0x1D, 0x1E, 0x1F, 0x2D, 0x2E, 0x2F, 0x3D, 0x3E, 0x3F};

bool ButtonOf(Qt::MouseButton qt, TMouseButton& button) {
  switch (qt) {
  case Qt::LeftButton:
    button = TMouseButton::Left;
    return true;
  case Qt::MiddleButton:
    button = TMouseButton::Middle;
    return true;
  case Qt::RightButton:
    button = TMouseButton::Right;
    return true;
  default:
    return false;
  }
}

Qt::MouseButton QtButtonOf(TMouseButton button) {
  switch (button) {
  case TMouseButton::Left:
    return Qt::LeftButton;
  case TMouseButton::Middle:
    return Qt::MiddleButton;
  case TMouseButton::Right:
    return Qt::RightButton;
  }
  return Qt::NoButton;
}

// The first whole device pixel at or after a device position (a hair of slack keeps a position
// that is whole up to rounding where it is).
QPoint FirstWholePixel(const QPointF& device) {
  return QPoint(qCeil(device.x() - 1e-3), qCeil(device.y() - 1e-3));
}

// The device pixel a device position lies in, with the same slack.
QPoint PixelAt(const QPointF& device) {
  return QPoint(qFloor(device.x() + 1e-3), qFloor(device.y() + 1e-3));
}

} // namespace

uint16_t RawKeyOf(int qtKey, bool numericPad) {
  if (numericPad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return kPadDigits[qtKey - Qt::Key_0];
  if (numericPad && qtKey == Qt::Key_Enter)
    return kRawEnter;
  switch (qtKey) {
  case Qt::Key_Space:
    return kRawSpace;
  case Qt::Key_Backspace:
    return kRawBackspace;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    return kRawTab;
  case Qt::Key_Enter:
    return kRawEnter;
  case Qt::Key_Return:
    return kRawReturn;
  case Qt::Key_Escape:
    return kRawEscape;
  case Qt::Key_Delete:
    return kRawDelete;
  case Qt::Key_Up:
    return kRawCursorUp;
  case Qt::Key_Down:
    return kRawCursorDown;
  case Qt::Key_Right:
    return kRawCursorRight;
  case Qt::Key_Left:
    return kRawCursorLeft;
  case Qt::Key_Help:
    return kRawHelp;
  case Qt::Key_PageUp:
    return kRawPageUp;
  case Qt::Key_PageDown:
    return kRawPageDown;
  case Qt::Key_Home:
    return kRawHome;
  case Qt::Key_End:
    return kRawEnd;
  default:
    break;
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F10)
    return static_cast<uint16_t>(kRawF1 + (qtKey - Qt::Key_F1));
  if (qtKey >= 0x20 && qtKey < 0x7F) {
    for (const TKeyRow& row : kRows)
      for (int i = 0; row.keys[i] != 0; ++i)
        if (row.keys[i] == qtKey)
          return static_cast<uint16_t>(row.first + i);
  }
  return kRawUnknown;
}

uint16_t QualifiersOf(Qt::KeyboardModifiers modifiers) {
  uint16_t q = 0;
  if (modifiers & Qt::ShiftModifier)
    q |= kQualShift;
  if (modifiers & Qt::ControlModifier)
    q |= kQualControl;
  if (modifiers & Qt::AltModifier)
    q |= kQualAlt;
  if (modifiers & Qt::MetaModifier)
    q |= kQualCommand;
  if (modifiers & Qt::KeypadModifier)
    q |= kQualNumericPad;
  return q;
}

TDrawArea::TDrawArea(QWidget* parent) : QWidget(parent) {
  // The draw handler paints every pixel; Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void TDrawArea::SetSizes(QSize minimum, QSize maximum, QSize defaultSize) {
  setMinimumSize(minimum);
  setMaximumSize(maximum);
  defaultSize_ = defaultSize;
  updateGeometry();
}

bool TDrawArea::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && OnKeyDown) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      key->accept();
      keyPressEvent(key);
      if (key->isAccepted())
        return true;
    }
  }
  return QWidget::event(event);
}

QSize TDrawArea::DeviceSize() const {
  if (!devicePixels_)
    return size();
  const qreal ratio = devicePixelRatioF();
  return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

QPoint TDrawArea::Reported(const QSinglePointEvent& event) const {
  if (!devicePixels_)
    return event.position().toPoint();
  const qreal ratio = devicePixelRatioF();
  // The toolkit hands a widget its position rounded to whole layout units, which at a scale
  // factor is off by up to a device pixel. The position in the window is exact (the window
  // system's device pixel over the ratio): the area's pixel is the window's device pixel less
  // the area's first whole pixel. An event made for the area alone (its window position equal
  // to its own) is taken as it stands.
  const QPointF offset = mapTo(window(), QPointF(0, 0));
  const QPointF inWindow = event.scenePosition() - offset;
  if (qAbs(inWindow.x() - event.position().x()) <= 1 &&
      qAbs(inWindow.y() - event.position().y()) <= 1) {
    return PixelAt(event.scenePosition() * ratio) - FirstWholePixel(offset * ratio);
  }
  return PixelAt(event.position() * ratio);
}

void TDrawArea::RedrawPart(const QRect& rect) {
  if (!devicePixels_) {
    update(rect);
    return;
  }
  const qreal ratio = devicePixelRatioF();
  QRect part = QRectF(QPointF(rect.topLeft()) / ratio, QSizeF(rect.size()) / ratio).toAlignedRect();
  if (ratio != qFloor(ratio)) {
    // The area's pixel 0 is its first whole device pixel, up to one device pixel in.
    part.adjust(-1, -1, 1, 1);
  }
  update(part);
}

void TDrawArea::paintEvent(QPaintEvent* event) {
  if (!OnDraw)
    return;
  QPainter painter(this);
  if (!devicePixels_) {
    painter.setClipRect(event->rect());
    OnDraw(painter, event->rect());
    return;
  }
  // Painter units become device pixels, counted from the area's first whole device pixel:
  // drawing a picture at its size then puts each of its pixels on one pixel of the screen,
  // without scaling, where the pointer positions say it is.
  const qreal ratio = devicePixelRatioF();
  const QPointF origin = painter.deviceTransform().map(QPointF(0, 0));
  const QPointF shift = QPointF(FirstWholePixel(origin)) - origin;
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio) *
                            QTransform::fromTranslate(shift.x() / ratio, shift.y() / ratio));
  const QRectF dirty(event->rect().topLeft() * ratio - shift, event->rect().size() * ratio);
  const QRect deviceDirty = dirty.toAlignedRect().intersected(QRect(QPoint(), DeviceSize()));
  painter.setClipRect(deviceDirty);
  OnDraw(painter, deviceDirty);
}

void TDrawArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (OnResize)
    OnResize();
}

void TDrawArea::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = Reported(*event);
  ReportLostReleases(event->buttons() & ~event->button(), pos);
  TMouseButton button;
  if (!ButtonOf(event->button(), button) || !rect().contains(event->position().toPoint())) {
    event->ignore();
    return;
  }
  held_ |= event->button();
  if (!(OnMouseDown && OnMouseDown(button, pos.x(), pos.y())))
    event->ignore();
}

void TDrawArea::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonOf(event->button(), button)) {
    event->ignore();
    return;
  }
  held_ &= ~event->button();
  if (!Release(button, Reported(*event)))
    event->ignore();
}

void TDrawArea::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = Reported(*event);
  ReportLostReleases(event->buttons(), pos);
  // While a button is held the area gets moves from everywhere; only moves over it count.
  if (!rect().contains(event->position().toPoint()) ||
      !(OnMouseMove && OnMouseMove(pos.x(), pos.y())))
    event->ignore();
}

void TDrawArea::enterEvent(QEnterEvent* event) {
  ReportLostReleases(event->buttons(), Reported(*event));
  QWidget::enterEvent(event);
}

void TDrawArea::wheelEvent(QWheelEvent* event) {
  // Whole steps of 120 units; finer wheels and touch pads add up until a step is complete.
  wheelRest_ += event->angleDelta().y();
  const uint16_t qualifiers = QualifiersOf(event->modifiers());
  bool consumed = false;
  while (wheelRest_ >= 120 || wheelRest_ <= -120) {
    const bool up = wheelRest_ > 0;
    wheelRest_ += up ? -120 : 120;
    if (OnWheel && OnWheel(up, qualifiers))
      consumed = true;
  }
  if (!consumed)
    event->ignore();
}

void TDrawArea::keyPressEvent(QKeyEvent* event) {
  TKeyInfo key;
  key.Qualifiers = QualifiersOf(event->modifiers());
  key.RawKey = RawKeyOf(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
  key.Text = QStringToSystem(event->text());
  key.Char = key.Text.empty() ? 0 : static_cast<uint8_t>(key.Text[0]);
  if (!(OnKeyDown && OnKeyDown(key)))
    event->ignore();
}

void TDrawArea::ReportLostReleases(Qt::MouseButtons down, const QPoint& pos) {
  for (TMouseButton button : {TMouseButton::Left, TMouseButton::Middle, TMouseButton::Right}) {
    const Qt::MouseButton qt = QtButtonOf(button);
    if ((held_ & qt) && !(down & qt)) {
      held_ &= ~qt;
      Release(button, pos);
    }
  }
}

bool TDrawArea::Release(TMouseButton button, const QPoint& pos) {
  return OnMouseUp && OnMouseUp(button, pos.x(), pos.y());
}

} // namespace orvani
