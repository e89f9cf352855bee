// QImage handles over picture pixels and drawing of their visible part.
#include "platform/qt/picture_qt.h"

#include <QPainter>

namespace orvani {

QImage ObtainDrawHandle(const TPictureObject& picture) {
  const TPixelBuffer& pixels = picture.Pixels();
  if (pixels.Pixels.empty()) {
    return QImage();
  }
  // The const constructor keeps the buffer read-only: QImage copies it only if written to.
  return QImage(reinterpret_cast<const uchar*>(pixels.Pixels.data()), pixels.Width, pixels.Height,
                static_cast<qsizetype>(pixels.Width) * 4,
                picture.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void DrawPicture(QPainter& painter, const QImage& handle, int x, int y, int width, int height) {
  if (handle.isNull() || width <= 0 || height <= 0) {
    return;
  }
  QRect target(x, y, std::min(width, handle.width()), std::min(height, handle.height()));
  target &= painter.window();
  if (painter.hasClipping()) {
    target &= painter.clipBoundingRect().toAlignedRect();
  }
  if (target.isEmpty()) {
    return;
  }
  painter.drawImage(target.topLeft(), handle, target.translated(-x, -y));
}

} // namespace orvani
