// The libpng transforms that turn every PNG, whatever its colour type and depth, into rows of the
// program's 32-bit pixels (alpha, red, green, blue in one native word; opaque without alpha).
#pragma once

#include <png.h>

namespace orvani {

// Sets them on a reader whose header (IHDR) has been read; colorType is the picture's.
void AskForPixelRows(png_structp png, int colorType);

} // namespace orvani
