#include "support/libpngbaseline.h"

#include <csetjmp>
#include <cstring>

namespace orvani::test {

namespace {

struct TMemoryReader {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

void PngRead(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<TMemoryReader*>(png_get_io_ptr(png));
  if (n > r->Size - r->Pos) {
    png_error(png, "truncated");
  }
  std::memcpy(out, r->Data + r->Pos, n);
  r->Pos += n;
}

} // namespace

bool LibpngDecodeArgb(const uint8_t* data, size_t size, std::vector<png_bytep>& rows,
                      const std::function<uint32_t*(int width, int height)>& target, int& width,
                      int& height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  TMemoryReader reader{data, size, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, PngRead);
  png_read_info(png, info);
  width = static_cast<int>(png_get_image_width(png, info));
  height = static_cast<int>(png_get_image_height(png, info));
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  uint32_t* pixels = target(width, height);
  rows.resize(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[y] = reinterpret_cast<png_bytep>(pixels + static_cast<size_t>(y) * width);
  }
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

} // namespace orvani::test
