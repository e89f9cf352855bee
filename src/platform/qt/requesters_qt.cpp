// Qt requesters. Texts arrive in the system code page and are shown as plain text, never as rich
// text, since many of them carry what a server sent.
#include "platform/qt/requesters_qt.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <filesystem>

#include "platform/os/drawers.h"
#include "platform/qt/sleep_qt.h"
#include "platform/qt/widgets_qt.h"

namespace orvani {

namespace {

// A starting drawer that is not there yet (a fresh account has no download directory) would make
// the requester start in the working directory; its nearest existing parent is the better start.
std::string NearestExistingDrawer(const std::string& drawer) {
  std::error_code error;
  std::filesystem::path path(drawer);
  while (!path.empty() && !std::filesystem::is_directory(path, error)) {
    const std::filesystem::path parent = path.parent_path();
    if (parent == path) {
      break;
    }
    path = parent;
  }
  return path.empty() ? drawer : path.string();
}

// Paths are in the system's own file name encoding, which is the locale's, as Qt's is.
QString PathToQt(const std::string& path) {
  return QFile::decodeName(path.c_str());
}

std::string PathFromQt(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

} // namespace

int TQtRequesters::Request(const std::string& title, const std::string& text,
                           const std::vector<std::string>& buttons) {
  QMessageBox box(parent_);
  box.setObjectName("RequesterBox");
  box.setWindowTitle(SystemToQString(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(SystemToQString(text));
  std::vector<QAbstractButton*> shown;
  for (size_t i = 0; i < buttons.size(); ++i) {
    // One role for all keeps the buttons in the order given, whatever the platform's habit.
    QPushButton* button = box.addButton(ButtonLabel(buttons[i]), QMessageBox::ActionRole);
    button->setObjectName(QString("RequesterButton%1").arg(i + 1));
    shown.push_back(button);
  }
  if (shown.empty()) {
    shown.push_back(box.addButton(QMessageBox::Ok));
  }
  box.setDefaultButton(static_cast<QPushButton*>(shown.front()));
  box.setEscapeButton(shown.back());
  // A requester put up while the application is busy must still be answerable.
  SetBusyExempt(&box, true);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    if (shown[i] == clicked) {
      return static_cast<int>(i + 1);
    }
  }
  return 0;
}

std::optional<std::string> TQtRequesters::RequestFile(const TFileRequest& request) {
  QFileDialog dialog(parent_, SystemToQString(request.Title));
  dialog.setObjectName("FileRequester");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const std::string drawer = request.Drawer.empty() ? std::string() : ResolvePath(request.Drawer);
  if (!drawer.empty()) {
    dialog.setDirectory(PathToQt(NearestExistingDrawer(drawer)));
  }
  if (request.DrawersOnly) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
  } else {
    QStringList globs;
    for (const std::string& glob : PatternToGlobs(request.Pattern)) {
      globs << PathToQt(glob);
    }
    dialog.setNameFilter(globs.join(' '));
    dialog.setFileMode(request.SaveMode ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  }
  if (request.SaveMode) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
  }
  if (!request.Name.empty()) {
    dialog.selectFile(PathToQt(request.Name));
  }
  SetBusyExempt(&dialog, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return PathFromQt(dialog.selectedFiles().front());
}

} // namespace orvani
