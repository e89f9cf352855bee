/*
 * Encodes the pixels with libpng's simplified write API in two passes: one measures the PNG, the
 * next writes it into a string of that size.
 */
#include "platform/pictures/pngfile.h"

#include <png.h>

namespace orvani {

std::string PngFileOf(const TPixelBuffer& pixels) {
  // 0xAARRGGBB words are B, G, R, A bytes on a little-endian machine.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels.Width);
  image.height = static_cast<png_uint_32>(pixels.HeldRows());
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  image.format = PNG_FORMAT_BGRA;
#else
  image.format = PNG_FORMAT_ARGB;
#endif
  png_alloc_size_t size = 0;
  // This is a macro that takes the addresses of image and size itself; stride 0 means rows packed
  // without gaps.
  if (!png_image_write_get_memory_size(image, size, 0, pixels.Pixels.data(), 0, nullptr)) {
    return "";
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.Pixels.data(), 0, nullptr)) {
    return "";
  }
  out.resize(size);
  return out;
}

} // namespace orvani
