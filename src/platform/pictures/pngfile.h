// Pixels written as a PNG file, so that a picture made in memory (a page picture with a delta
// applied) can be saved like one that was downloaded.
#pragma once

#include <string>

#include "platform/pictures/picture.h"

namespace orvani {

// The held rows of pixels as an RGBA PNG; empty when it could not be written.
std::string PngFileOf(const TPixelBuffer& pixels);

} // namespace orvani
