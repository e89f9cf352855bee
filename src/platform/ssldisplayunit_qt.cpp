// The secure-connection indicator.
#include "platform/ssldisplayunit_qt.h"

#include "platform/os/drawers.h"
#include "platform/pictures/artwork.h"
#include "platform/pictures/temppicturefile.h"
#include "platform/qt/picture_qt.h"

#include <iostream>

namespace orvani {

TSSLDisplay::TSSLDisplay(QWidget* parent) : TDrawArea(parent) {
  setObjectName(QStringLiteral("SSLDisplay"));
  SetSizes(QSize(16, 16), QSize(16, 16), QSize(16, 16));
  int counter = 0; // shared: the closed padlock's search goes on from the open one's
  Load(OpenPadlockPicture, counter, open_);
  Load(ClosedPadlockPicture, counter, closed_);
  // The padlocks have a transparent colour: the status bar's background shows through.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // The picture goes at the area's corner, whatever part of it needs drawing (the painter is
  // clipped to that part).
  OnDraw = [this](QPainter& painter, const QRect&) { DoDrawObject(painter, rect()); };
  state_.OnRedraw = [this] { Redraw(); };
}

TSSLDisplay::~TSSLDisplay() {
  Release(open_);
  Release(closed_);
}

void TSSLDisplay::Load(std::span<const unsigned char> bytes, int& counter,
                       TPadlockPicture& padlock) {
  padlock.FileName = WriteTempPictureFile(bytes, counter);
  if (padlock.FileName.empty())
    return;
  padlock.Picture = TPictureObject::LoadFromFile(ResolvePath(padlock.FileName));
  if (!padlock.Picture) {
    // Embedded artwork that does not load is a fault of the build, worth a line.
    std::cout << "Cannot load the padlock " << padlock.FileName << ": error " << PictureLastError()
              << " " << PictureErrorText(PictureLastError()) << std::endl;
    return;
  }
  padlock.Handle = ObtainDrawHandle(*padlock.Picture);
}

void TSSLDisplay::Release(TPadlockPicture& padlock) {
  padlock.Handle = QImage();
  padlock.Picture.reset();
  DeleteTempPictureFile(padlock.FileName);
  padlock.FileName.clear();
}

void TSSLDisplay::SetIsSSLOn(bool value) {
  state_.SetIsSSLOn(value);
}

void TSSLDisplay::SetFromBaseUrl(const std::string& baseUrl) {
  SetIsSSLOn(TSSLDisplayState::IsSecureBaseUrl(baseUrl));
}

void TSSLDisplay::DoDrawObject(QPainter& painter, const QRect& rect) {
  const TPadlockPicture& padlock =
      state_.Padlock() == TSSLDisplayState::TPadlock::Closed ? closed_ : open_;
  DrawPicture(painter, padlock.Handle, rect.left(), rect.top(), rect.width(), rect.height());
}

} // namespace orvani
