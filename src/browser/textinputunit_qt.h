// TTextInputWin: the long-text window. A multi-line editor with "Clear" and "Send Text" for text
// longer than the send-text bar's one line; sending hands the text to the owner's send handler
// (the main window's LongTextEvent) and closes the window, leaving the text in the editor.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace orvani {

class TTextInputWin : public QWidget {
public:
  // Create: title "Text send", window identifier "TIWN", the editor filling the window and a row
  // of "Clear" and "Send Text" below it. A top-level window even when a parent is given.
  explicit TTextInputWin(QWidget* parent = nullptr);

  // The send handler: called by "Send Text" before the window closes; the owner reads GetText.
  // May be empty. The main window sets it each time before it shows the window.
  std::function<void(TTextInputWin* sender)> OnSendText;

  // The editor's whole text in the system code page, lines separated by line feeds.
  std::string GetText() const;

  void ShowEvent();    // each time the window opens: brings it to the front
  void SendLongText(); // "Send Text"
  void ClearEvent();   // "Clear"

  QPlainTextEdit* Editor() const { return editor_; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  QPlainTextEdit* editor_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  QPushButton* sendButton_ = nullptr;
};

// The one long-text window, made by the main window on first use; null before.
extern TTextInputWin* TextInputWin;

} // namespace orvani
