// PNG through libpng, with libpng's transformations producing 0xAARRGGBB rows straight into the
// picture's buffer: palette and grey expanded, 16-bit samples reduced, tRNS made alpha, missing
// alpha filled with 0xFF, and the byte order set so that a little-endian word reads ARGB.
#include "platform/picturecodecs.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace orvani {
namespace {

struct TPngSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

void ReadFromMemory(png_structp png, png_bytep target, size_t length) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (length > source->Size - source->Pos) {
    png_error(png, "truncated");
  }
  std::memcpy(target, source->Data + source->Pos, length);
  source->Pos += length;
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnWarning(png_structp, png_const_charp) {}

// The part that libpng may leave by longjmp: no object with a destructor lives here, and nothing
// that changes after setjmp is read after the jump.
int DecodeWithLibpng(png_structp png, png_infop info, TPngSource* source, TDecodedPicture& out) {
  if (setjmp(png_jmpbuf(png))) {
    return kPicErrCorrupt;
  }
  png_set_read_fn(png, source, ReadFromMemory);
  // The pixel limit is ours; libpng's own default limit on width and height would be lower.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  out.HasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;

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
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
    return kPicErrUnsupported;
  }
  const int error = AllocatePicturePixels(out.Pixels, width, height);
  if (error != kPicErrNone) {
    return error;
  }
  // Interlaced pictures are read pass by pass into the same rows, as png_read_image does.
  uint32_t* pixels = out.Pixels.Pixels.data();
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, reinterpret_cast<png_bytep>(pixels + size_t{y} * width), nullptr);
    }
  }
  return kPicErrNone;
}

} // namespace

int DecodePng(const uint8_t* data, size_t size, TDecodedPicture& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) {
    return kPicErrNoMemory;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kPicErrNoMemory;
  }
  TPngSource source{data, size, 0};
  const int error = DecodeWithLibpng(png, info, &source, out);
  png_destroy_read_struct(&png, &info, nullptr);
  return error;
}

} // namespace orvani
