// The real rendered page of the benchmarks and tests: tests/data/pages/rendered_page.png, a long
// local page shot by Chromium at 1280x16384 and saved at zlib level 6 (made by
// tests/data/pages/make_rendered_page.sh). The other formats are made from it at run time, as a
// rendering server would make them: JPEG at quality 85, GIF and ILBM with a 256-colour palette
// from libimagequant.
#pragma once

#include "support/picturewriters.h"

#include <cstdint>
#include <vector>

namespace orvani::test {

// The committed PNG file, read once.
const std::vector<uint8_t>& RenderedPagePng();
// Its pixels (0xFFRRGGBB), decoded once with libpng.
const TRgbaImage& RenderedPageImage();
// The page reduced to a 256-colour palette, made once.
const TIndexedImage& RenderedPageIndexed();

// The top-left width x height part of an image.
TRgbaImage CropImage(const TRgbaImage& image, int width, int height);
TIndexedImage CropImage(const TIndexedImage& image, int width, int height);

// A palette of at most `colours` entries chosen by libimagequant, with dithering.
TIndexedImage QuantizeForPalette(const TRgbaImage& image, int colours);

} // namespace orvani::test
