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

class QPainter;

namespace orvani {

enum class TMouseButton { Left, Middle, Right };

// Qualifier bits of an input event, in the values of the platform's input qualifiers.
enum TQualifier : uint16_t {
  kQualShift = 0x0001,
  kQualCapsLock = 0x0004,
  kQualControl = 0x0008,
  kQualAlt = 0x0010,
  kQualCommand = 0x0040, // the "Meta"/"Super" key
  kQualNumericPad = 0x0100,
};

// Raw key codes of the platform for keys without a character of their own.
enum TRawKey : uint16_t {
  kRawSpace = 0x40,
  kRawBackspace = 0x41,
  kRawTab = 0x42,
  kRawEnter = 0x43, // the numeric pad's Enter
  kRawReturn = 0x44,
  kRawEscape = 0x45,
  kRawDelete = 0x46,
  kRawCursorUp = 0x4C,   // 76
  kRawCursorDown = 0x4D, // 77
  kRawCursorRight = 0x4E,
  kRawCursorLeft = 0x4F,
  kRawF1 = 0x50, // F1 to F10 follow in order
  kRawHelp = 0x5F,
  kRawUnknown = 0xFFFF,
};

struct TKeyInfo {
  uint16_t Qualifiers = 0; // TQualifier bits
  uint16_t RawKey = kRawUnknown;
  // The key's character in the system code page, 0 when it has none (cursor keys). Return is 13.
  // When the character takes more than one byte (UTF-8), this is its first byte and Text holds it
  // whole.
  uint8_t Char = 0;
  std::string Text;
};

// The raw key code of a Qt key (Qt::Key), kRawUnknown for keys the platform's keyboard lacks.
// Letters and digits get the code of their place on the platform's US keyboard.
uint16_t RawKeyOf(int qtKey, bool numericPad);
// The qualifier bits of Qt's keyboard modifiers.
uint16_t QualifiersOf(Qt::KeyboardModifiers modifiers);

class TDrawArea : public QWidget {
public:
  explicit TDrawArea(QWidget* parent = nullptr);

  // Minimum and maximum as the layout's limits; the default size is the size hint.
  void SetSizes(QSize minimum, QSize maximum, QSize defaultSize);
  // Asks for a new drawing of the whole area (the draw handler runs soon, in the GUI thread).
  void Redraw() { update(); }

  // Handlers return true when they consumed the event; an event not consumed goes on to the
  // parent components. x and y count from the area's top-left corner.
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

  QSize sizeHint() const override { return defaultSize_; }

protected:
  void paintEvent(QPaintEvent* event) override;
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

  QSize defaultSize_{100, 100};
  Qt::MouseButtons held_;
  int wheelRest_ = 0; // wheel movement not yet reported as a whole step
};

} // namespace orvani
