/*
 * Every colour type and depth ends as four 8-bit channels per pixel, with bytes ordered by
 * endianness so that alpha tops the native word.
 */
#include "platform/pictures/pngtransforms.h"

namespace orvani {

void AskForPixelRows(png_structp png, int colorType) {
  png_set_expand(png);
  png_set_strip_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
    png_set_gray_to_rgb(png);
  }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#else
  png_set_swap_alpha(png);
  png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
#endif
}

} // namespace orvani
