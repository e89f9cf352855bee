// The row work of the fast PNG reader: undoing the five PNG filters in place and expanding
// unfiltered 8-bit rows into 0xAARRGGBB pixels, with SSE2/SSSE3 where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvani {

// Undoes filter type `filter` (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) on one row of rowBytes
// bytes in place. prev is the unfiltered row above, or null for the first row (which PNG treats
// as a row of zeros). bytesPerPixel is 1 to 4. Both rows may be read one byte past their end
// (never written there). Returns false for an unknown filter type.
bool UnfilterPngRow(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t rowBytes,
                    int bytesPerPixel);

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
