// The palette of a GIF or ILBM page: at most `colors` colours taken from the page itself. A page
// with no more distinct colours than that keeps them exactly; any other is reduced by median cut
// on a histogram of 6 bits a channel, the boxes' mean colours refined by one round of k-means,
// every pixel given the palette colour nearest to its histogram cell, and a palette colour that
// most of its pixels have exactly set to that colour (backgrounds, bars, text). No dithering:
// pages are mostly flat colour and text, which dithering would fill with noise and pack worse.
#pragma once

#include "render/pictureencoder.h"

#include <cstdint>
#include <vector>

namespace orvani::render {

struct TPaletteColour {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TPaletteColour&) const = default;
};

// A picture of palette indexes, rows without padding.
struct TIndexedPicture {
  int Width = 0;
  int Height = 0;
  std::vector<TPaletteColour> Palette; // 1 to 256 colours
  std::vector<uint8_t> Indexes;        // Width * Height, each < Palette.size()
};

// A page's pixels as 32-bit words 0xAARRGGBB in native byte order, as the client's picture
// decoders write them; the alpha byte is not read. Rows without padding; not owned.
struct TPixelView {
  int Width = 0;
  int Height = 0;
  const uint32_t* Pixels = nullptr; // Width * Height words
};

// colors is clamped to 2..256. The picture must hold Width * Height * 3 bytes.
TIndexedPicture QuantisePicture(const TRgbPicture& picture, int colors);
// The same palette and indexes for the same colours given as 32-bit pixels.
TIndexedPicture QuantisePixels(const TPixelView& picture, int colors);

} // namespace orvani::render
