// PNG writing for the page road: truecolour RGB, written for speed rather than the smallest file.
#pragma once

#include "render/pictureencoder.h"

#include <string>

namespace orvani::render {

// The zlib level of the page pictures. Level 1 is several times faster than the default and
// costs a few per cent of size on rendered pages (bench/render_encode_bench.cpp).
inline constexpr int kPngCompressionLevel = 1;

// The picture as an 8-bit RGB PNG. Throws std::runtime_error when it cannot be written.
std::string WritePng(const TRgbPicture& picture);

} // namespace orvani::render
