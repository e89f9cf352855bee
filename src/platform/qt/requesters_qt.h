// The requesters on Qt: message and question boxes on QMessageBox, file requesters on QFileDialog.
#pragma once

#include "platform/os/requesters.h"

class QWidget;

namespace orvani {

class TQtRequesters : public TRequesterHandler {
public:
  // parent: the window requesters are centred on; null for none (it may be changed later).
  explicit TQtRequesters(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  // The box is named "RequesterBox", its buttons "RequesterButton1", "RequesterButton2", ...
  // from the left, so that tests can find them.
  int Request(const std::string& title, const std::string& text,
              const std::vector<std::string>& buttons) override;
  // The dialog is named "FileRequester"; it is Qt's own dialog, not the desktop's.
  std::optional<std::string> RequestFile(const TFileRequest& request) override;

private:
  QWidget* parent_;
};

} // namespace orvani
