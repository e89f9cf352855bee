// TDrawArea: the base of the program's drawing areas (page view, logo). It reports button presses
// and releases (left, middle, right) relative to itself, pointer moves over it, wheel steps up and
// down, key presses with qualifiers, raw key code and keymap character, and draws through a draw
// handler; Redraw asks for a new drawing.
#pragma once

#include <QSize>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/inputevents.h"

class QPainter;
class QSinglePointEvent;

namespace orvani {

// The raw key code of a Qt key (Qt::Key), kRawUnknown for keys the platform's keyboard lacks.
// Letters and digits get the code of their place on the platform's US keyboard.
uint16_t RawKeyOf(int qtKey, bool numericPad);
// The qualifier bits of Qt's keyboard modifiers.
uint16_t QualifiersOf(Qt::KeyboardModifiers modifiers);

class TDrawArea : public QWidget {
public:
  explicit TDrawArea(QWidget* parent = nullptr);

  // Minimum and maximum as the layout's limits; the default size is the size hint (all in the
  // layout's units).
  void SetSizes(QSize minimum, QSize maximum, QSize defaultSize);

  // Device pixels: the draw handler draws in the screen's own pixels (one pixel of a picture
  // drawn unscaled covers one pixel of the screen, whatever the desktop's scale factor), and
  // button and pointer positions are reported in them. Off by default: the layout's units.
  // At a fractional scale factor the area's edge may fall inside a device pixel; its pixel 0 is
  // then the first whole device pixel inside it, for drawing and for pointer positions alike.
  void SetDevicePixels(bool on) { devicePixels_ = on; }
  // The area's size in device pixels (its size times the device pixel ratio, rounded).
  QSize DeviceSize() const;
  // Asks for a new drawing of the whole area (the draw handler runs soon, in the GUI thread).
  void Redraw() { update(); }
  // Asks for a new drawing of rect only, in the draw handler's units (device pixels when on).
  void RedrawPart(const QRect& rect);

  // Handlers return true when they consumed the event; an event not consumed goes on to the
  // parent components. x and y count from the area's top-left corner. With device pixels the draw
  // handler's painter and rectangle are in device pixels too.
  std::function<void(QPainter& painter, const QRect& rect)> OnDraw;
  std::function<bool(TMouseButton button, int x, int y)> OnMouseDown;
  // Reported wherever the pointer is, also when a release was lost to a popup menu (then it is
  // reported at the next pointer event over the area).
  std::function<bool(TMouseButton button, int x, int y)> OnMouseUp;
  // Reported only while the pointer is over the area.
  std::function<bool(int x, int y)> OnMouseMove;
  // One call per wheel step: up is away from the user.
  std::function<bool(bool up, uint16_t qualifiers)> OnWheel;
  std::function<bool(const TKeyInfo& key)> OnKeyDown;
  // The area's size changed (its window's size, or the bars beside it shown or hidden).
  std::function<void()> OnResize;

  QSize sizeHint() const override { return defaultSize_; }

protected:
  // Tab and Shift+Tab go to the key handler like every other key instead of moving the focus
  // away; only a key the handler leaves unconsumed moves it.
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Nothing drawn depends on the focus: gaining or losing it (as the URL field is disabled and
  // enabled around every page request) draws nothing again.
  void focusInEvent(QFocusEvent*) override {}
  void focusOutEvent(QFocusEvent*) override {}
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  // Reports the release of every button held by our count that the event says is up.
  void ReportLostReleases(Qt::MouseButtons down, const QPoint& pos);
  bool Release(TMouseButton button, const QPoint& pos);

  // A pointer position as reported to the handlers.
  QPoint Reported(const QSinglePointEvent& event) const;

  QSize defaultSize_{100, 100};
  bool devicePixels_ = false;
  Qt::MouseButtons held_;
  int wheelRest_ = 0; // wheel movement not yet reported as a whole step
};

} // namespace orvani
