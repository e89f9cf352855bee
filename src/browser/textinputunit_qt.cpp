// The long-text window.
#include "browser/textinputunit_qt.h"

#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvani {

TTextInputWin* TextInputWin = nullptr;

TTextInputWin::TTextInputWin(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("TextInputWin"));
  setWindowTitle(QStringLiteral("Text send"));
  SetWindowId(this, "TIWN");

  // The editor is always there on this toolkit, so the "No TextEditor.mcc found." label of
  // platforms where the editor class can be missing has no place here.
  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName(QStringLiteral("TextEditor"));

  clearButton_ = new QPushButton(QStringLiteral("Clear"), this);
  clearButton_->setObjectName(QStringLiteral("ClearButton"));
  SetFixedWidthOfText(clearButton_, clearButton_->text());
  sendButton_ = new QPushButton(QStringLiteral("Send Text"), this);
  sendButton_->setObjectName(QStringLiteral("SendTextButton"));
  SetFixedWidthOfText(sendButton_, sendButton_->text());

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(clearButton_);
  buttons->addStretch(1);
  buttons->addWidget(sendButton_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(editor_, 1);
  layout->addLayout(buttons);

  connect(clearButton_, &QPushButton::clicked, this, [this] { ClearEvent(); });
  connect(sendButton_, &QPushButton::clicked, this, [this] { SendLongText(); });
}

std::string TTextInputWin::GetText() const {
  // toPlainText separates paragraphs with line feeds.
  return QStringToSystem(editor_->toPlainText());
}

void TTextInputWin::ShowEvent() {
  BringWindowToFront(this);
}

void TTextInputWin::SendLongText() {
  if (OnSendText) {
    OnSendText(this);
  }
  close();
}

void TTextInputWin::ClearEvent() {
  editor_->clear();
}

void TTextInputWin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) {
    ShowEvent();
  }
}

} // namespace orvani
