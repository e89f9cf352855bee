/*
 * Loads a picture file, enlarges it if it is small and shows it in a modal dialog that runs its
 * own event loop until closed. The busy exemption and the arrow cursor are set just before that
 * loop and undone just after it.
 */
#include "integrations/pictureviewer_qt.h"

#include "platform/qt/sleep_qt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace orvani {

int ViewerScale(int width, int height, int minSide) {
  const int shorter = std::min(width, height);
  if (shorter <= 0 || shorter >= minSide)
    return 1;
  // The division rounds up: a shorter side of 33 needs (240 + 32) / 33 = 8 and becomes 264. At 10
  // pixels the cap of 16 wins and gives only 160.
  return std::min(16, (minSide + shorter - 1) / shorter);
}

void TBuiltInViewer::ShowPicture(const std::string& path) {
  const QString file = QFile::decodeName(path.c_str());
  QImage image(file);
  if (image.isNull())
    throw std::runtime_error("Cannot show " + path + ": not a picture");
  const int scale = ViewerScale(image.width(), image.height());
  // Fast transformation repeats pixels without smoothing them, which keeps edges sharp.
  if (scale > 1)
    image = image.scaled(image.size() * scale, Qt::KeepAspectRatio, Qt::FastTransformation);

  QDialog window(QApplication::activeWindow());
  window.setObjectName("PictureViewer");
  window.setWindowTitle(QFileInfo(file).fileName());
  window.setModal(true);
  auto* layout = new QVBoxLayout(&window);
  auto* picture = new QLabel(&window);
  picture->setObjectName("ViewerPicture");
  picture->setPixmap(QPixmap::fromImage(image));
  picture->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
  layout->addWidget(buttons);

  SetBusyExempt(&window, true);
  // The busy pointer of the application would hide that this window takes input.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  if (OnShown != nullptr) {
    // The zero timer fires only once exec() below runs its event loop.
    QTimer::singleShot(0, &window, [&window] { OnShown(window); });
  }
  window.exec();
  QApplication::restoreOverrideCursor();
  SetBusyExempt(&window, false);
}

} // namespace orvani
