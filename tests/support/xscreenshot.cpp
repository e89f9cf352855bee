/*
 * Captures a display's root window with ImageMagick's "import" and reads single pixels from the
 * decoded picture.
 */
#include "support/xscreenshot.h"

#include <chrono>
#include <vector>

#include "support/childprocess.h"

namespace orvani::test {

std::unique_ptr<TPictureObject> TakeScreenshot(const std::string& display,
                                               const std::string& path) {
  TChildProcess import("/usr/bin/import", {"-display", display, "-window", "root", "png:" + path},
                       {"PATH=/usr/bin:/bin", "DISPLAY=" + display});
  int exitCode = -1;
  if (!import.WaitForExit(std::chrono::seconds(120), exitCode) || exitCode != 0) {
    return nullptr;
  }
  return TPictureObject::LoadFromFile(path);
}

uint32_t ScreenPixel(const TPictureObject& screen, int x, int y) {
  const TPixelBuffer& pixels = screen.Pixels();
  // Rows lie one after another: at width 1280, pixel (3, 2) is entry 2563. The mask drops the top
  // byte, so colours compare as plain 0xRRGGBB.
  return pixels.Pixels[size_t(y) * size_t(pixels.Width) + size_t(x)] & 0xFFFFFFu;
}

} // namespace orvani::test
