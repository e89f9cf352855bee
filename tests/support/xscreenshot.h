// The screen of an X display as the user sees it, for whole-program tests that check what was
// drawn where: ImageMagick's "import" writes the root window as a PNG, which our own picture
// reader decodes. Positions are the display's own pixels (device pixels).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pictures/picture.h"

namespace orvani::test {

// The whole screen of display, through a PNG file at path; null when "import" failed.
std::unique_ptr<TPictureObject> TakeScreenshot(const std::string& display, const std::string& path);

// The colour of pixel (x, y) as 0xRRGGBB.
uint32_t ScreenPixel(const TPictureObject& screen, int x, int y);

} // namespace orvani::test
