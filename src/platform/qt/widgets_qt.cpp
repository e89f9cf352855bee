// Helpers for the components of every window.
#include "platform/qt/widgets_qt.h"

#include "platform/os/codepage.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>
#include <QWidget>
#include <cstdint>

namespace orvani {

namespace {

// Key of the dynamic property that ties SetHelpNode to HelpNode. A widget that never got a node
// has no such property, and HelpNode returns an empty string for it.
constexpr const char* kHelpNodeProperty = "orvaniHelpNode";

// The text as drawn: "&&" is one "&", a single "&" marks a shortcut and takes no room.
QString VisibleText(const QString& text) {
  QString visible;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the marker and takes whatever follows it, so "Save && &Quit" gives "Save & Quit". An
    // "&" at the very end has nothing to mark and is kept.
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
    }
    visible += text[i];
  }
  return visible;
}

// Length of the valid UTF-8 sequence at text[at], or 0 when the byte there begins none (a
// continuation byte, a sequence cut short, overlong, a surrogate or beyond U+10FFFF).
std::size_t ValidUtf8Length(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The caller must pass a position inside the text; there is no check for that here.
  const unsigned char lead = byte(at);
  if (lead < 0x80)
    return 1;
  std::size_t length = 0;
  uint32_t codePoint = 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms, and leads above 0xF4
  // would go beyond U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u)
      return 0;
    // Each continuation byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29 = 0xE9.
    codePoint = (codePoint << 6) | (byte(at + i) & 0x3Fu);
  }
  // Indexed by sequence length: the smallest code point that needs that many bytes. E0 80 AF
  // decodes to 0x2F, which is below 0x800, so it is rejected as overlong.
  constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

// No valid UTF-8 decodes to a lone surrogate, since ValidUtf8Length rejects them, so these values
// cannot collide with real characters from the stored text.
constexpr char16_t kRawByteBase = 0xDC00; // U+DC80..U+DCFF stand for the bytes 0x80..0xFF

// Passes wheel events on while the watched widget lacks the focus.
class TWheelWithFocusOnly : public QObject {
public:
  // The watched widget is also the parent, so the filter is deleted with it and needs no other
  // owner.
  explicit TWheelWithFocusOnly(QWidget* widget) : QObject(widget), widget_(widget) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel || widget_->hasFocus())
      return false;
    // Returning true keeps the event from the widget, while the ignored state lets Qt offer it to
    // the parent.
    event->ignore(); // the parent components get it
    return true;
  }

private:
  QWidget* widget_;
};

} // namespace

// Under UTF-8 the bytes 41 FF C3 A9 become U+0041, U+DCFF and U+00E9: valid sequences are decoded
// whole, and the stray FF is held as 0xDC00 + 0xFF.
QString SystemToFieldText(const std::string& text) {
  if (SystemCodePage() == TCodePage::Latin1)
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  QString result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = ValidUtf8Length(text, at);
    if (length == 0) {
      result += QChar(static_cast<char16_t>(kRawByteBase + static_cast<unsigned char>(text[at])));
      // Only one byte is skipped, so a valid sequence starting right after the bad byte is still
      // recognised.
      ++at;
    } else {
      result += QString::fromUtf8(text.data() + at, static_cast<qsizetype>(length));
      at += length;
    }
  }
  return result;
}

std::string FieldTextToSystem(const QString& text) {
  std::string result;
  qsizetype pieceStart = 0;
  auto flushPiece = [&](qsizetype end) {
    result += QStringToSystem(text.mid(pieceStart, end - pieceStart));
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    // A low surrogate after a high one is half of a real character and must stay in its piece:
    // U+1F480 is stored as D83D DC80, and its second unit would otherwise be taken for the byte
    // 0x80.
    const bool afterHighSurrogate = i > 0 && text[i - 1].isHighSurrogate();
    if (unit >= kRawByteBase + 0x80 && unit <= kRawByteBase + 0xFF && !afterHighSurrogate) {
      flushPiece(i);
      result += static_cast<char>(unit - kRawByteBase);
      pieceStart = i + 1;
    }
  }
  // The rest after the last raw byte, or the whole text when there was none.
  flushPiece(text.size());
  return result;
}

void TakeWheelOnlyWithFocus(QWidget* widget) {
  // A wheel step no longer gives it the focus either.
  if (widget->focusPolicy() == Qt::WheelFocus)
    widget->setFocusPolicy(Qt::StrongFocus);
  new TWheelWithFocusOnly(widget);
}

QString SystemToQString(const std::string& text) {
  return QString::fromStdString(SystemToUtf8(text));
}

std::string QStringToSystem(const QString& text) {
  return Utf8ToSystem(text.toStdString());
}

// "_Save _As & Go" becomes "&Save _As && Go": the first underscore turns into the marker, the
// second stays, and the "&" is doubled so that Qt draws it.
QString ButtonLabel(const std::string& label) {
  const QString text = SystemToQString(label);
  QString result;
  bool shortcutGiven = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'&') {
      result += QStringLiteral("&&");
    } else if (c == u'_' && !shortcutGiven && i + 1 < text.size()) {
      result += u'&';
      shortcutGiven = true;
    } else {
      result += c;
    }
  }
  return result;
}

QString LiteralLabel(const std::string& text) {
  QString result = SystemToQString(text);
  result.replace(u'&', QStringLiteral("&&"));
  return result;
}

int TextWidth(const QWidget* widget, const QString& text) {
  return QFontMetrics(widget->font()).horizontalAdvance(text);
}

void SetFixedWidthOfText(QWidget* widget, const QString& text) {
  const int textWidth = TextWidth(widget, VisibleText(text));
  QStyle* style = widget->style();
  int width = textWidth;
  if (qobject_cast<QAbstractButton*>(widget) != nullptr) {
    // The push button's own margins and frame, without the style's minimum button width: a
    // button fixed to "X" is as narrow as an "X".
    width += 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget) +
             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    // A label's indent is negative while unset; qMax keeps that from narrowing the result.
    width += 2 * label->margin() + 2 * label->frameWidth() + qMax(0, label->indent());
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    const QMargins margins = edit->textMargins();
    width += margins.left() + margins.right() +
             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget) + 4;
  } else if (auto* frame = qobject_cast<QFrame*>(widget)) {
    // QLabel is itself a QFrame, so this general case has to come after the label's branch or
    // margin and indent would be lost.
    width += 2 * frame->frameWidth();
  }
  widget->setFixedWidth(width);
}

void BringWindowToFront(QWidget* window) {
  // The caller may pass any component; the top-level window that holds it is the one brought
  // forward.
  window = window->window();
  if (window->isMinimized())
    window->showNormal();
  else if (!window->isVisible())
    window->show();
  // Raising changes the stacking order and activating asks for the keyboard focus, so both are
  // needed, and only after the window has been shown.
  window->raise();
  window->activateWindow();
}

void CenterOverActiveWindow(QWidget* window) {
  const QWidget* over = QApplication::activeWindow();
  const QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
  const QRect screenArea = screen != nullptr ? screen->availableGeometry() : QRect();
  // With no active window, or when the window itself is the active one, the area stays empty and
  // the screen is used instead.
  QRect area = over != nullptr && over != window ? over->frameGeometry() : QRect();
  if (area.isEmpty())
    area = screenArea;
  // The frame's size is used because move() below also positions a window by its frame.
  QRect placed(QPoint(0, 0), window->frameGeometry().size());
  placed.moveCenter(area.center());
  if (!screenArea.isEmpty()) {
    // Right and bottom are limited first and left and top last, so a window too large for the
    // screen keeps its top left corner visible. On a screen from 0 to 1919, a window 2400 wide is
    // first moved to left -480, then back to 0.
    placed.moveRight(std::min(placed.right(), screenArea.right()));
    placed.moveBottom(std::min(placed.bottom(), screenArea.bottom()));
    placed.moveLeft(std::max(placed.left(), screenArea.left()));
    placed.moveTop(std::max(placed.top(), screenArea.top()));
  }
  window->move(placed.topLeft());
}

void SetHelpNode(QWidget* widget, const std::string& node) {
  widget->setProperty(kHelpNodeProperty, QString::fromStdString(node));
}

std::string HelpNode(const QWidget* widget) {
  return widget->property(kHelpNodeProperty).toString().toStdString();
}

} // namespace orvani
