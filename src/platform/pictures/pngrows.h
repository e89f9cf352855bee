// The row work of the fast PNG reader: undoing the five PNG filters and expanding unfiltered
// 8-bit rows into 0xAARRGGBB pixels, with SSE2/SSSE3/SSE4.1 where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvani {

// Undoes filter type `filter` (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) on one row of rowBytes
// bytes, from `in` into `out`, which must not overlap it. prev is the unfiltered row above, or
// null for the first row (which PNG treats as a row of zeros). bytesPerPixel is 1 to 4. `in` and
// prev may be read one byte past their end, out is written exactly. Returns false for an unknown
// filter type.
bool UnfilterPngRow(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* prev,
                    size_t rowBytes, int bytesPerPixel);

// The code paths of the unfiltering, fastest first. Guessing and PixelChain need SSE4.1.
enum class TPngRowCode {
  Guessing,   // Paeth in blocks that guess the pixel above as the prediction, then check it
  PixelChain, // Paeth one pixel at a time with SSE4.1
  Sse2,       // the filters of 3 and 4-byte pixels and Up with SSE2
  Scalar,     // one byte at a time
};

// The fastest path the processor has; UnfilterPngRow takes it.
TPngRowCode BestPngRowCode();

// UnfilterPngRow on a chosen path, which the processor must have.
bool UnfilterPngRowWith(TPngRowCode code, uint8_t filter, const uint8_t* in, uint8_t* out,
                        const uint8_t* prev, size_t rowBytes, int bytesPerPixel);

// Expansions of `count` pixels of one unfiltered row into 0xAARRGGBB words. The source may be
// read up to 16 bytes past its last pixel (the caller leaves that room); the target is written
// exactly. Source and target must not overlap.
void ExpandRgb8(const uint8_t* source, uint32_t* target, size_t count);
void ExpandRgba8(const uint8_t* source, uint32_t* target, size_t count);
void ExpandGrey8(const uint8_t* source, uint32_t* target, size_t count);
void ExpandGreyAlpha8(const uint8_t* source, uint32_t* target, size_t count);
// Palette indexes through a table of 256 0xAARRGGBB entries.
void ExpandIndexed8(const uint8_t* source, uint32_t* target, size_t count, const uint32_t* colours);

} // namespace orvani
