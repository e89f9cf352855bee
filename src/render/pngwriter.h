// PNG writing for the page road: truecolour RGB, written for speed rather than the smallest file.
#pragma once

#include "render/pictureencoder.h"

#include <cstddef>
#include <string>

namespace orvani::render {

// The deflate level of the page pictures (libdeflate's scale, like zlib's). On rendered pages
// libdeflate's level 2 is faster than its level 1 and than zlib's level 1, and a few per cent
// smaller than either (bench/render_encode_bench.cpp).
inline constexpr int kPngCompressionLevel = 2;

// Pictures whose filtered rows take more than this are compressed row by row through zlib, at
// the same level, instead of in one libdeflate call: that call needs the filtered rows and room
// for the compressed stream at once, two more buffers of the picture's size, which the server's
// largest pages (8192 x 32768) cannot afford. 64 MiB holds a 1280 x 17000 page.
inline constexpr size_t kPngWholeBufferLimit = size_t{64} << 20;

// How each row is filtered before compression: "Sub" for every row (one subtraction a byte), or
// for each row the one of the five PNG filters whose output has the smallest sum of absolute
// values (about five times the filtering work; smaller files at the higher levels).
enum class TPngFilter { Sub, Adaptive };

struct TPngSettings {
  int Level = kPngCompressionLevel; // libdeflate's 0 to 12
  TPngFilter Filter = TPngFilter::Sub;
  bool operator==(const TPngSettings&) const = default;
};

// The picture as an 8-bit RGB PNG. Throws std::runtime_error when it cannot be written.
std::string WritePng(const TRgbPicture& picture, size_t wholeBufferLimit = kPngWholeBufferLimit);
std::string WritePng(const TRgbPicture& picture, const TPngSettings& settings,
                     size_t wholeBufferLimit = kPngWholeBufferLimit);

} // namespace orvani::render
