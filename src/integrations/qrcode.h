// "URL as QR code": fetches a QR code picture of the current page URL from the maker's web host
// into a free temporary file, shows it in a picture viewer until the viewer is closed, and
// deletes the file.
#pragma once

#include <string>

namespace orvani {

// Shows a picture file and returns when the user has closed it.
class TPictureViewer {
public:
  virtual ~TPictureViewer() = default;
  virtual void ShowPicture(const std::string& path) = 0;
};

// The external viewer named by the services configuration's ViewerCommand: its words (see
// SplitCommandWords), the program looked up along $PATH, with the file as last argument, waited
// for until it ends. Raises TRunError when it cannot be started.
class TCommandViewer : public TPictureViewer {
public:
  explicit TCommandViewer(std::string command) : command_(std::move(command)) {}
  void ShowPicture(const std::string& path) override;

private:
  std::string command_;
};

// The first free name of "T:ovqr.png", "T:ovqr1.png", "T:ovqr2.png", ... (program paths).
std::string FreeQRCodeFileName();

// The QR code action after the busy state is set: "No URL loaded" without a page URL; otherwise
// the picture is fetched into FreeQRCodeFileName(), shown when the fetch gave a non-empty file,
// and the file is deleted in every case. A failed fetch raises its THttpError after the file is
// gone, so it ends the action like any failure a window action does not catch.
void ShowQRCode(const std::string& pageUrl, TPictureViewer& viewer);

} // namespace orvani
