#include "platform/qt/dialogkeys_qt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace orvani {

namespace {

// Watches the key presses that come up to the window unused by the control that got them: the
// window's own, and its fields' and buttons' to learn which control a key came from.
class TDialogKeys : public QObject {
public:
  TDialogKeys(QWidget* window, QPushButton* defaultButton, std::function<void()> cancel,
              TFieldReturn fieldReturn)
      : QObject(window), window_(window), defaultButton_(defaultButton), cancel_(std::move(cancel)),
        fieldReturn_(fieldReturn) {
    window->installEventFilter(this);
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
      field->installEventFilter(this);
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      button->installEventFilter(this);
    }
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) {
      return false;
    }
    if (watched != window_) {
      // The control a key press reaches first; it comes on to the window if unused there.
      origin_ = watched;
      originEvent_ = event;
      return false;
    }
    QObject* origin = originEvent_ == event ? origin_.data() : window_->focusWidget();
    originEvent_ = nullptr;
    return WindowKey(*static_cast<QKeyEvent*>(event), origin);
  }

private:
  bool WindowKey(const QKeyEvent& key, QObject* origin) {
    if (key.modifiers() & ~Qt::KeypadModifier) {
      return false;
    }
    if (key.key() == Qt::Key_Escape) {
      if (cancel_) {
        cancel_();
      }
      return true;
    }
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) {
      return false;
    }
    if (auto* button = qobject_cast<QPushButton*>(origin); button != nullptr) {
      if (button->isEnabled()) {
        button->click();
      }
      return true;
    }
    if (qobject_cast<QLineEdit*>(origin) != nullptr && fieldReturn_ == TFieldReturn::StaysInField) {
      return true;
    }
    if (defaultButton_ != nullptr && defaultButton_->isEnabled()) {
      defaultButton_->click();
    }
    return true;
  }

  QWidget* window_;
  QPushButton* defaultButton_;
  std::function<void()> cancel_;
  TFieldReturn fieldReturn_;
  QPointer<QObject> origin_;
  const QEvent* originEvent_ = nullptr;
};

} // namespace

void SetDialogKeys(QWidget* window, QPushButton* defaultButton, std::function<void()> cancel,
                   TFieldReturn fieldReturn) {
  new TDialogKeys(window, defaultButton, std::move(cancel), fieldReturn);
  if (defaultButton != nullptr) {
    // Drawn as the default, as the window system draws a dialog's default button.
    defaultButton->setDefault(true);
  }
}

} // namespace orvani
