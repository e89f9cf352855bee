// The drawing area under the offscreen platform: sizes and drawing, buttons relative to the area,
// lost releases, wheel steps, keys with qualifiers, raw codes and characters.
#include "platform/qt/drawarea_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "support/qtrunloop.h"

namespace orvani {
namespace {

using test::RunLoopUntil;

// Each handler writes one line into log, or for keys one TKeyInfo into keys, and returns true,
// which marks the event as consumed. The tests compare the complete log, so an event reported
// twice, too early or not at all fails them just as a wrong position does.
class DrawAreaTest : public ::testing::Test {
protected:
  void SetUp() override {
    area.SetSizes(QSize(100, 50), QSize(10000, 10000), QSize(601, 850));
    area.resize(200, 100);
    area.OnMouseDown = [this](TMouseButton b, int x, int y) {
      log.push_back("down " + Name(b) + " " + std::to_string(x) + "," + std::to_string(y));
      return true;
    };
    // The position is logged as received, with no check that it lies inside the 200 by 100 area,
    // because a release may come from outside it.
    area.OnMouseUp = [this](TMouseButton b, int x, int y) {
      log.push_back("up " + Name(b) + " " + std::to_string(x) + "," + std::to_string(y));
      return true;
    };
    area.OnMouseMove = [this](int x, int y) {
      log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
      return true;
    };
    area.OnWheel = [this](bool up, uint16_t q) {
      log.push_back(std::string(up ? "wheel up" : "wheel down") + (q & kQualShift ? " shift" : ""));
      return true;
    };
    area.OnKeyDown = [this](const TKeyInfo& key) {
      keys.push_back(key);
      return true;
    };
    // Qt sends no paint events to a hidden widget, so the redraw test depends on the area being
    // shown here.
    area.show();
  }
  static std::string Name(TMouseButton b) {
    return b == TMouseButton::Left ? "left" : b == TMouseButton::Middle ? "middle" : "right";
  }
  // The event is built with both local and global positions and sent directly. sendEvent returns
  // after delivery, so log is complete on the next line without running a loop. `button` is the
  // one that changed, `buttons` those still held afterwards.
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, area.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&area, &event);
  }
  // Qt counts wheel movement in eighths of a degree, and a usual mouse notch is 120. Positive
  // values turn the wheel up.
  void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(QPointF(10, 10), QPointF(area.mapToGlobal(QPoint(10, 10))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&area, &event);
  }
  // Emptying keys first means that a key which is not reported gives a default TKeyInfo rather
  // than the one left by the previous call.
  TKeyInfo Key(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    keys.clear();
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, text);
    QApplication::sendEvent(&area, &event);
    return keys.empty() ? TKeyInfo{} : keys.back();
  }

  TDrawArea area;
  std::vector<std::string> log;
  std::vector<TKeyInfo> keys;
};

TEST_F(DrawAreaTest, SizesAndDrawing) {
  EXPECT_EQ(area.minimumSize(), QSize(100, 50));
  EXPECT_EQ(area.maximumSize(), QSize(10000, 10000));
  EXPECT_EQ(area.sizeHint(), QSize(601, 850));
  EXPECT_TRUE(area.testAttribute(Qt::WA_OpaquePaintEvent));
  std::vector<QRect> drawn;
  area.OnDraw = [&](QPainter& painter, const QRect& rect) {
    drawn.push_back(rect);
    painter.fillRect(rect, Qt::red);
  };
  // grab() paints the widget into a pixmap at once, so OnDraw has run before the next line. The
  // fill must cover the whole area, because an opaque widget gets no background from Qt.
  const QImage picture = area.grab().toImage();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), area.rect());
  EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::red));
  // The rectangles from the grab are dropped, so only a new paint event caused by Redraw can end
  // the wait below.
  drawn.clear();
  area.Redraw();
  EXPECT_TRUE(RunLoopUntil([&] { return !drawn.empty(); }));
}

TEST_F(DrawAreaTest, ButtonsAndMovesRelativeToTheArea) {
  Mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {500, 20}, Qt::NoButton, Qt::LeftButton); // outside: not reported
  Mouse(QEvent::MouseButtonRelease, {500, 30}, Qt::LeftButton, Qt::NoButton); // reported
  Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::MiddleButton, Qt::MiddleButton);
  Mouse(QEvent::MouseButtonRelease, {6, 6}, Qt::MiddleButton, Qt::NoButton);
  Mouse(QEvent::MouseMove, {30, 40}, Qt::NoButton, Qt::NoButton);
  // Six events give five lines: the move to x = 500 lies outside the 200 pixel wide area and is
  // dropped, while the release at the same x is kept so that the press gets its end.
  EXPECT_EQ(log, (std::vector<std::string>{"down left 10,20", "up left 500,30", "down middle 5,5",
                                           "up middle 6,6", "move 30,40"}));
}

TEST_F(DrawAreaTest, ReleaseLostToAPopupIsReportedAtTheNextMove) {
  Mouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
  // The context menu took the release; the next move over the area has no button down.
  Mouse(QEvent::MouseMove, {12, 14}, Qt::NoButton, Qt::NoButton);
  // The second move shows that the lost release is made up for only once. The made-up release
  // carries the position of the move that revealed it, 12,14, and comes before that move.
  Mouse(QEvent::MouseMove, {13, 15}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(log, (std::vector<std::string>{"down right 10,10", "up right 12,14", "move 12,14",
                                           "move 13,15"}));
}

TEST_F(DrawAreaTest, WheelStepsAddUp) {
  // 240 is two notches and gives two calls. The -120 that follows gives one call down, and 60 is
  // only half a notch and gives none, hence three entries.
  Wheel(240);
  Wheel(-120, Qt::ShiftModifier);
  Wheel(60);
  EXPECT_EQ(log.size(), 3u);
  // The kept 60 and this 60 make 120, which gives the fourth entry. A remainder thrown away
  // between events would leave the log at three.
  Wheel(60);
  EXPECT_EQ(log,
            (std::vector<std::string>{"wheel up", "wheel up", "wheel down shift", "wheel up"}));
}

TEST_F(DrawAreaTest, KeysWithQualifiersRawCodesAndCharacters) {
  // Each case pairs what Qt delivers (key, modifiers, text) with the expected raw code, character
  // and qualifiers. The raw code names the key and ignores Shift: "a" and "A" both give 0x20, and
  // only the character and the qualifier differ. Keypad keys have codes of their own.
  struct TCase {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    QString text;
    uint16_t raw;
    uint8_t character;
    uint16_t qualifiers;
  } cases[] = {
      {Qt::Key_Up, Qt::NoModifier, "", 76, 0, 0},
      {Qt::Key_Down, Qt::NoModifier, "", 77, 0, 0},
      {Qt::Key_Right, Qt::ShiftModifier, "", 78, 0, kQualShift},
      {Qt::Key_Left, Qt::NoModifier, "", 79, 0, 0},
      {Qt::Key_Return, Qt::NoModifier, "\r", kRawReturn, 13, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", kRawEnter, 13, kQualNumericPad},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", kRawBackspace, 8, 0},
      {Qt::Key_Tab, Qt::NoModifier, "\t", kRawTab, 9, 0},
      {Qt::Key_A, Qt::NoModifier, "a", 0x20, 'a', 0},
      {Qt::Key_A, Qt::ShiftModifier, "A", 0x20, 'A', kQualShift},
      {Qt::Key_Q, Qt::ControlModifier, "\x11", 0x10, 17, kQualControl},
      {Qt::Key_M, Qt::AltModifier, "m", 0x37, 'm', kQualAlt},
      {Qt::Key_1, Qt::NoModifier, "1", 0x01, '1', 0},
      {Qt::Key_5, Qt::KeypadModifier, "5", 0x2E, '5', kQualNumericPad},
      {Qt::Key_F3, Qt::NoModifier, "", 0x52, 0, 0},
      {Qt::Key_Shift, Qt::NoModifier, "", kRawUnknown, 0, kQualShift}, // Qt adds its own Shift
  };
  for (const TCase& c : cases) {
    // The trace prints the Qt key number, which tells apart the failures of cases that run through
    // the same three checks.
    SCOPED_TRACE(c.qtKey);
    const TKeyInfo key = Key(c.qtKey, c.modifiers, c.text);
    EXPECT_EQ(key.RawKey, c.raw);
    EXPECT_EQ(key.Char, c.character);
    EXPECT_EQ(key.Qualifiers, c.qualifiers);
  }
}

TEST_F(DrawAreaTest, EventsNotConsumedGoToTheParent) {
  // Qt passes a key event that the child ignored on to its parent widget, so this counter shows
  // whether the child let the event go.
  struct TParent : QWidget {
    int keys = 0;
    void keyPressEvent(QKeyEvent*) override { ++keys; }
  } parent;
  // Declared after parent, the child is destroyed first and leaves the parent's list of children.
  // In the other order the parent would try to delete an object on the stack.
  TDrawArea child(&parent);
  child.OnKeyDown = [](const TKeyInfo&) { return false; };
  QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  QApplication::sendEvent(&child, &event);
  EXPECT_EQ(parent.keys, 1);
  child.OnKeyDown = [](const TKeyInfo&) { return true; };
  // A new event is used because the first one has already been delivered and carries its accepted
  // state with it. The count staying at 1 proves that the parent did not see this one.
  QKeyEvent consumed(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  QApplication::sendEvent(&child, &consumed);
  EXPECT_EQ(parent.keys, 1);
}

} // namespace
} // namespace orvani

int main(int argc, char** argv) {
  // Qt needs the application object before any widget is made, and the fixture holds its area as a
  // member. It also keeps a reference to argc, which lives in main for as long as app does.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
