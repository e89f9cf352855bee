// Our own LZW decoder for the image data of a GIF frame, for the common page form: a frame that
// covers the whole screen, not interlaced. Each code's string is copied from where it was written
// before (the output itself is the dictionary), straight as 0xAARRGGBB pixels, instead of walking
// prefix chains through a stack as giflib does. Only clean streams are decoded: any code giflib
// would treat in its own way (undefined codes, an early end code, data running out, unusual code
// sizes) makes it decline, and the caller lets giflib decode the frame, so the pixels are always
// exactly giflib's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvani {

// data: the frame's data sub-blocks (after the minimum code size byte) up to the end of the
// file; colours: 256 entries. Writes pixelCount pixels and returns true, or returns false (the
// pixels written so far are to be overwritten by the caller's other decoder). The sub-blocks must
// run to their terminator within the data, as giflib reads them to the end.
bool DecodeGifLzw(const uint8_t* data, size_t size, int minCodeSize, const uint32_t* colours,
                  uint32_t* pixels, size_t pixelCount);

} // namespace orvani
