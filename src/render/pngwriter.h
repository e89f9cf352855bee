// PNG writing for the page road: truecolour RGB, written for speed rather than the smallest file.
#pragma once

#include "render/pictureencoder.h"

#include <string>

namespace orvani::render {

// The deflate level of the page pictures (libdeflate's scale, like zlib's). On rendered pages
// libdeflate's level 2 is faster than its level 1 and than zlib's level 1, and a few per cent
// smaller than either (bench/render_encode_bench.cpp).
inline constexpr int kPngCompressionLevel = 2;

// The picture as an 8-bit RGB PNG. Throws std::runtime_error when it cannot be written.
std::string WritePng(const TRgbPicture& picture);

} // namespace orvani::render
