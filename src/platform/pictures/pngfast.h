// The fast PNG reader for the common page forms: 8-bit RGB, RGBA, grey, grey with alpha and
// palette pictures, not interlaced. The whole file is in memory, so the concatenated IDAT data is
// inflated in one call (libdeflate) and the rows are unfiltered and expanded with SIMD, all in the
// picture's own buffer: the compressed data is staged at its front, the filtered rows are
// inflated into its tail and expanded from the front, so no second picture-sized buffer is
// needed. Whatever it does not cover, or any file that is not perfectly clean, it declines, and
// libpng decides: the results are exactly libpng's.
#pragma once

#include "platform/pictures/picturecodecs.h"

#include <cstddef>
#include <cstdint>

namespace orvani {

// Returned when the fast reader leaves the file to libpng.
constexpr int kPngFastDeclined = -1;

// 0 after a full decode; a TPictureError number for a clean file that cannot be had (too large,
// more pixels than its bytes can hold, no memory: the answers libpng's road gives too); or
// kPngFastDeclined, with out left empty.
int DecodePngFast(const uint8_t* data, size_t size, TDecodedPicture& out);

} // namespace orvani
