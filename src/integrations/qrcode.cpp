/*
 * Fetches a QR picture for a page into a temporary file and blocks until the viewer has shown it.
 * ShowQRCode picks a free name, writes and closes the file, and only then passes its path to the
 * viewer; a guard object deletes the file last.
 */
#include "integrations/qrcode.h"

#include "integrations/servicefetch.h"
#include "integrations/serviceurls.h"
#include "platform/net/services.h"
#include "platform/os/drawers.h"
#include "platform/os/requesters.h"
#include "platform/os/runprogram.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace orvani {

namespace {

// Removes the file when the action ends, however it ends.
class TRemoveOnExit {
public:
  explicit TRemoveOnExit(std::string path) : path_(std::move(path)) {}
  ~TRemoveOnExit() { std::remove(path_.c_str()); }
  TRemoveOnExit(const TRemoveOnExit&) = delete;
  TRemoveOnExit& operator=(const TRemoveOnExit&) = delete;

private:
  std::string path_;
};

} // namespace

void TCommandViewer::ShowPicture(const std::string& path) {
  std::vector<std::string> words = SplitCommandWords(command_);
  if (words.empty())
    throw TRunError("No picture viewer command is set");
  const std::string program = FindProgram(words.front());
  if (program.empty())
    throw TRunError("Cannot start " + words.front() + ": program not found");
  // The first word is the program itself, so only the rest are arguments: "view -f" runs the
  // program found for "view" with "-f" and the path.
  words.erase(words.begin());
  words.push_back(path);
  RunAndWait(program, words);
}

std::string FreeQRCodeFileName() {
  std::string name = "T:ovqr.png";
  for (int n = 1; PathExists(ResolvePath(name)); ++n)
    name = "T:ovqr" + std::to_string(n) + ".png";
  return name;
}

void ShowQRCode(const std::string& pageUrl, TPictureViewer& viewer) {
  if (pageUrl.empty()) {
    ShowMessage("No URL loaded");
    return;
  }
  const std::string url = QRCodeUrl(Services().MakerHost, pageUrl);
  const std::string path = ResolvePath(FreeQRCodeFileName());
  // Declared outside the block below, so even when the fetch throws, the stream is closed before
  // the file is deleted.
  TRemoveOnExit remove(path);
  bool filled = false;
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
      throw std::system_error(errno, std::generic_category(), "Cannot create " + path);
    FetchServiceFile(url, file);
    file.flush();
    if (!file)
      throw std::system_error(errno, std::generic_category(), "Cannot write " + path);
    // The write position counts the bytes received, so an empty answer gives 0 and no viewer is
    // started.
    filled = file.tellp() > 0;
  }
  if (filled)
    viewer.ShowPicture(path);
}

} // namespace orvani
