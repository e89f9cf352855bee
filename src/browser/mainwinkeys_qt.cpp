// The main window's keyboard: the keys users expect of a browser besides the menu's shortcuts
// (Ctrl+plus, Ctrl+minus and Ctrl+0 step the zoom), the menu's shortcuts winning over the text
// fields' own bindings, the zoom choice taking the wheel only with the focus, and the keyboard
// focus kept across a load.
#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>

#include "browser/guardedaction.h"
#include "browser/mainwinunit_qt.h"
#include "platform/qt/drawarea_qt.h"
#include "platform/qt/menus_qt.h"
#include "platform/qt/widgets_qt.h"

namespace orvani {

namespace {

template <typename Action>
QAction* KeyItem(QWidget* window, const char* name, const QList<QKeySequence>& keys,
                 Action action) {
  auto* item = new QAction(window);
  item->setObjectName(name);
  item->setShortcuts(keys);
  item->setShortcutContext(Qt::WindowShortcut);
  window->addAction(item);
  QObject::connect(item, &QAction::triggered, window, [action] { RunGuarded(action); });
  return item;
}

} // namespace

void TMainWindow::BuildKeys() {
  ReloadKeyItem = KeyItem(this, "ReloadKey", {QKeySequence(Qt::Key_F5), QKeySequence("Ctrl+R")},
                          [this] { ReloadClick(); });
  UrlFieldKeyItem = KeyItem(this, "UrlFieldKey", {QKeySequence("Ctrl+L"), QKeySequence("Alt+D")},
                            [this] { FocusUrlField(); });
  BackKeyItem =
      KeyItem(this, "BackKey", {QKeySequence(Qt::ALT | Qt::Key_Left)}, [this] { BackClick(); });
  ForwardKeyItem = KeyItem(this, "ForwardKey", {QKeySequence(Qt::ALT | Qt::Key_Right)},
                           [this] { ForwardClick(); });
  StopKeyItem = KeyItem(this, "StopKey", {QKeySequence(Qt::Key_Escape)}, [this] {
    if (StopButton->isEnabled()) {
      StopClick();
    }
  });
  // Escape belongs to the fields and the page while nothing is loading.
  StopKeyItem->setEnabled(false);
  // Ctrl+plus also as Ctrl+= where plus is the shifted equals key; there the plus typed with Ctrl
  // arrives as Ctrl+Shift+plus (X11 keeps the Shift that made it).
  KeyItem(this, "ZoomInKey",
          {QKeySequence(QKeySequence::ZoomIn), QKeySequence("Ctrl+="),
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)},
          [this] { ZoomStepKey(1); });
  KeyItem(this, "ZoomOutKey", {QKeySequence(QKeySequence::ZoomOut), QKeySequence("Ctrl+_")},
          [this] { ZoomStepKey(-1); });
  KeyItem(this, "ZoomNormalKey", {QKeySequence("Ctrl+0")}, [this] { ZoomNormalKey(); });

  LetWindowShortcutsWin(UrlField);
  LetWindowShortcutsWin(SendTextField);
  TakeWheelOnlyWithFocus(ZoomChoice);

  // Return in the URL field is a typed address: the page view gets the keys of the new page.
  connect(UrlField, &QLineEdit::returnPressed, this, [this] {
    typedAddress_ = true;
    RunGuarded([this] { UrlAck(); });
    typedAddress_ = false;
  });
}

void TMainWindow::FocusUrlField() {
  if (!UrlField->isEnabled()) {
    return;
  }
  UrlField->setFocus(Qt::ShortcutFocusReason);
  UrlField->selectAll();
}

void TMainWindow::KeepFocusForLoad() {
  QWidget* focus = focusWidget();
  const bool disabledByLoad =
      focus != nullptr && (focus == UrlField || focus == BackButton || focus == ForwardButton ||
                           focus == ClearUrlButton || EditPanel->isAncestorOf(focus));
  if (!disabledByLoad) {
    return;
  }
  focusBeforeLoad_ = focus;
  focusPageAfterLoad_ = typedAddress_ && focus == UrlField;
  // Held by the page view meanwhile: the keys of a running load (Escape) reach the window, and
  // no button nearby takes a Space or Return meant for the page.
  PageView->setFocus(Qt::OtherFocusReason);
}

void TMainWindow::RestoreFocusAfterLoad() {
  const QPointer<QWidget> target = focusBeforeLoad_;
  focusBeforeLoad_ = nullptr;
  // The user may have put the focus elsewhere meanwhile; it stays there.
  if (!target || focusWidget() != PageView || focusPageAfterLoad_) {
    return;
  }
  if (target->isEnabled() && target->isVisible()) {
    target->setFocus(Qt::OtherFocusReason);
  }
}

} // namespace orvani
