// The main window's side of the page input: the page view's pointer and key events, the send-text
// bar, the Edit menu's text items, the pointer-rest timer and the long-text window handed to the
// toolkit-free rules of browser/pageinput.h, and the window state those rules read and change.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "browser/guardedaction.h"
#include "browser/mainwinunit_qt.h"
#include "browser/textinputunit_qt.h"
#include "platform/qt/drawarea_qt.h"
#include "platform/qt/widgets_qt.h"

namespace orvani {

namespace {

template <typename Action>
void OnButtonClick(QPushButton* button, QObject* context, Action action) {
  QObject::connect(button, &QPushButton::clicked, context, [action] { RunGuarded(action); });
}

} // namespace

void TMainWindow::WirePageInput() {
  // Pointer events are always taken by the page view, so that a press is followed by its
  // release and moves; keys never reach other components.
  PageView->OnMouseDown = [this](TMouseButton button, int x, int y) {
    RunGuarded([&] { MouseDown(button, x, y); });
    return true;
  };
  PageView->OnMouseUp = [this](TMouseButton button, int x, int y) {
    RunGuarded([&] { MouseUp(button, x, y); });
    return true;
  };
  PageView->OnMouseMove = [this](int x, int y) {
    RunGuarded([&] { MouseMove(x, y); });
    return true;
  };
  PageView->OnKeyDown = [this](const TKeyInfo& key) {
    bool handled = true;
    RunGuarded([&] { handled = KeyDown(key); });
    return handled;
  };
  MoveTimer.OnTimer = [this](TTimer&) { RunGuarded([this] { MoveTimerEvent(); }); };

  connect(SendTextField, &QLineEdit::returnPressed, this,
          [this] { RunGuarded([this] { SendTextReturn(); }); });
  OnButtonClick(MoreTextButton, this, [this] { MoreTextClick(); });
  OnButtonClick(SendButton, this, [this] { SendText(); });
  OnButtonClick(SendReturnButton, this, [this] { SendReturn(); });
  OnButtonClick(SendBackspaceButton, this, [this] { SendBackspace(); });
}

// --- What the page input reads and changes of the window ---

std::string TMainWindow::CurrentMapPath() const {
  return CurrentPage->MapPath;
}

TPoint TMainWindow::ScrollPositions() const {
  return {HScroller->value(), VScroller->value()};
}

void TMainWindow::SetMoveTimerEnabled(bool enabled) {
  MoveTimer.SetEnabled(enabled);
}

std::string TMainWindow::SendTextFieldText() const {
  return QStringToSystem(SendTextField->text());
}

void TMainWindow::SetSendTextFieldText(const std::string& text) {
  SendTextField->setText(SystemToQString(text));
}

void TMainWindow::ActivateSendTextField() {
  SendTextField->setFocus(Qt::OtherFocusReason);
}

bool TMainWindow::UrlFieldActive() const {
  // The window's focus child, also while a menu of the window is open.
  return focusWidget() == UrlField;
}

void TMainWindow::SetUrlFieldText(const std::string& text) {
  UrlField->setText(SystemToQString(text));
}

void TMainWindow::SetLinkItemsEnabled(bool enabled) {
  DownloadLinkItem->setEnabled(enabled);
  CopyLinkItem->setEnabled(enabled);
}

void TMainWindow::ShowTextInputWin() {
  if (!TextInputWin) {
    // A window of its own that lives as long as the main window.
    TextInputWin = new TTextInputWin(this);
    connect(TextInputWin, &QObject::destroyed, [] { TextInputWin = nullptr; });
  }
  TextInputWin->OnSendText = [this](TTextInputWin* sender) {
    RunGuarded([&] { LongTextEvent(sender->GetText()); });
  };
  // Also when it is open already, behind the main window.
  BringWindowToFront(TextInputWin);
}

} // namespace orvani
