// JPEG writing through TurboJPEG.
#pragma once

#include "render/pictureencoder.h"

#include <string>

namespace orvani::render {

inline constexpr int kJpegQuality = 85;

// The picture as a baseline JPEG. Throws std::runtime_error when it cannot be written.
std::string WriteJpeg(const TRgbPicture& picture);

} // namespace orvani::render
