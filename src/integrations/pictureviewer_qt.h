// The built-in picture viewer: a window of its own that shows a picture file unscaled (small
// pictures such as QR codes are enlarged by a whole factor, so that their squares stay sharp) and
// returns when the user closes it. It stands for the system's picture viewer when no viewer
// command is configured.
#pragma once

#include "integrations/qrcode.h"

class QDialog;

namespace orvani {

class TBuiltInViewer : public TPictureViewer {
public:
  // Shows the picture and waits until the window is closed ("Close", Escape or the window's
  // close gadget). It takes input while the rest of the application is busy. A file that is no
  // picture raises std::runtime_error.
  void ShowPicture(const std::string& path) override;

  // Tests: called once the window is shown, with the window, instead of waiting for the user.
  static inline void (*OnShown)(QDialog& window) = nullptr;
};

// The smallest whole factor that makes a picture at least minSide pixels on its shorter side
// (1 for a picture that is large enough already or empty), at most 16.
int ViewerScale(int width, int height, int minSide = 240);

} // namespace orvani
