// The plain libpng decode that benches measure the program's PNG reader against: libpng's
// low-level reader fed from memory, with the transformations that give 0xAARRGGBB pixels
// (palette and grey expanded, 16-bit samples reduced, tRNS made alpha, missing alpha 0xFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <png.h>
#include <vector>

namespace orvani::test {

// Decodes the PNG file data[0..size) into the buffer that target gives for the picture's width
// and height (rows of width pixels one after another), and sets width and height. rows is the
// caller's buffer of row pointers, which a caller may keep between decodes. False when libpng
// failed.
bool LibpngDecodeArgb(const uint8_t* data, size_t size, std::vector<png_bytep>& rows,
                      const std::function<uint32_t*(int width, int height)>& target, int& width,
                      int& height);

} // namespace orvani::test
