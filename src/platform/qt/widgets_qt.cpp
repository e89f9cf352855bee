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

namespace orvani {

namespace {

constexpr const char* kHelpNodeProperty = "orvaniHelpNode";

// The text as drawn: "&&" is one "&", a single "&" marks a shortcut and takes no room.
QString VisibleText(const QString& text) {
  QString visible;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
    }
    visible += text[i];
  }
  return visible;
}

// Passes wheel events on while the watched widget lacks the focus.
class TWheelWithFocusOnly : public QObject {
public:
  explicit TWheelWithFocusOnly(QWidget* widget) : QObject(widget), widget_(widget) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel || widget_->hasFocus())
      return false;
    event->ignore(); // the parent components get it
    return true;
  }

private:
  QWidget* widget_;
};

} // namespace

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
    width += 2 * label->margin() + 2 * label->frameWidth() + qMax(0, label->indent());
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    const QMargins margins = edit->textMargins();
    width += margins.left() + margins.right() +
             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget) + 4;
  } else if (auto* frame = qobject_cast<QFrame*>(widget)) {
    width += 2 * frame->frameWidth();
  }
  widget->setFixedWidth(width);
}

void BringWindowToFront(QWidget* window) {
  window = window->window();
  if (window->isMinimized())
    window->showNormal();
  else if (!window->isVisible())
    window->show();
  window->raise();
  window->activateWindow();
}

void CenterOverActiveWindow(QWidget* window) {
  const QWidget* over = QApplication::activeWindow();
  const QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
  const QRect screenArea = screen != nullptr ? screen->availableGeometry() : QRect();
  QRect area = over != nullptr && over != window ? over->frameGeometry() : QRect();
  if (area.isEmpty())
    area = screenArea;
  QRect placed(QPoint(0, 0), window->frameGeometry().size());
  placed.moveCenter(area.center());
  if (!screenArea.isEmpty()) {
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
