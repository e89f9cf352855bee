// TSSLDisplay: the secure-connection indicator of the main window's status bar, a 16 x 16 drawing
// area showing a closed padlock while the connection to the rendering server is secure and an
// open one while it is not. It redraws only when the value changes.
#pragma once

#include "platform/pictures/picture.h"
#include "platform/qt/drawarea_qt.h"
#include "platform/ssldisplaystate.h"

#include <QImage>
#include <memory>
#include <span>
#include <string>

namespace orvani {

class TSSLDisplay : public TDrawArea {
public:
  // Writes both padlocks to temporary files ("T:tmp<n>", the open padlock first, the closed one
  // at the next free number) and loads them. IsSSLOn is false. A padlock that fails to load
  // leaves the area empty in its state.
  explicit TSSLDisplay(QWidget* parent = nullptr);
  // Releases both pictures and deletes their files.
  ~TSSLDisplay() override;

  bool IsSSLOn() const { return state_.IsSSLOn(); }
  // Stores a changed value and redraws; the same value again does nothing.
  void SetIsSSLOn(bool value);
  // The value at window creation: secure exactly when the lower-cased base URL contains
  // "https://".
  void SetFromBaseUrl(const std::string& baseUrl);

  // Draws the padlock of the current value at the rectangle's top-left corner, at most the
  // rectangle's size.
  void DoDrawObject(QPainter& painter, const QRect& rect);

  const std::string& OpenFileName() const { return open_.FileName; }
  const std::string& ClosedFileName() const { return closed_.FileName; }

private:
  struct TPadlockPicture {
    std::string FileName;
    std::unique_ptr<TPictureObject> Picture;
    QImage Handle; // over Picture's pixels: released first
  };

  // Writes the picture to a free temporary file, counting on from counter, and loads it.
  static void Load(std::span<const unsigned char> bytes, int& counter, TPadlockPicture& padlock);
  static void Release(TPadlockPicture& padlock);

  TPadlockPicture open_;
  TPadlockPicture closed_;
  TSSLDisplayState state_;
};

} // namespace orvani
