// JPEG writing through TurboJPEG.
#pragma once

#include "render/pictureencoder.h"

#include <string>
#include <string_view>
#include <utility>

namespace orvani::render {

inline constexpr int kJpegQuality = 85;

// The picture as a baseline JPEG. Throws std::runtime_error when it cannot be written.
std::string WriteJpeg(const TRgbPicture& picture);

// Width and height of a JPEG from its header; 0 and 0 when it is none.
std::pair<int, int> JpegSize(std::string_view jpeg);

} // namespace orvani::render
