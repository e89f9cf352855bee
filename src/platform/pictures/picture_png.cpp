// PNG: the fast reader (pngfast.h) takes the common page forms; libpng, with its transformations
// producing 0xAARRGGBB rows straight into the picture's buffer (palette and grey expanded, 16-bit
// samples reduced, tRNS made alpha, missing alpha filled with 0xFF, the byte order set so that a
// little-endian word reads ARGB), takes every other file and is the reference for the fast one.
// Palette pictures of 1, 2 or 4 bits go through libspng, which expands them about a third faster
// than libpng (bench/picture_bench.cpp), with the swap of red and blue that its RGBA output needs
// done on each row while it is in the cache.
#include "platform/pictures/picturecodecs.h"
#include "platform/pictures/pngtransforms.h"

#include "platform/pictures/pngfast.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <spng.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void OnError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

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
  const int storedBitsPerPixel = png_get_channels(png, info) * bitDepth;
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  out.HasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;

  AskForPixelRows(png, colorType);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
    return kPicErrUnsupported;
  }
  const int error = AllocatePicturePixels(out.Pixels, width, height,
                                          PngDataLimit(source->Size, storedBitsPerPixel));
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

// Turns pixels whose bytes are R, G, B, A into 0xAARRGGBB words.
void RgbaToArgb32(uint32_t* pixels, size_t count) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The bytes read as 0xAABBGGRR: red and blue change places. Written out with SSE2, because the
  // compiler leaves a loop of unknown length scalar at -O2.
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i low = _mm_set1_epi32(0xFF);
  for (; i + 4 <= count; i += 4) {
    auto* p = reinterpret_cast<__m128i*>(pixels + i);
    const __m128i c = _mm_loadu_si128(p);
    const __m128i swapped = _mm_or_si128(_mm_and_si128(c, keep),
                                         _mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 16), low),
                                                      _mm_slli_epi32(_mm_and_si128(c, low), 16)));
    _mm_storeu_si128(p, swapped);
  }
#endif
  for (; i < count; ++i) {
    const uint32_t c = pixels[i];
    pixels[i] = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
  }
#else
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = pixels[i]; // bytes R G B A read as 0xRRGGBBAA
    pixels[i] = c >> 8 | c << 24;
  }
#endif
}

struct TSpngContext {
  spng_ctx* Context = spng_ctx_new(0);
  ~TSpngContext() { spng_ctx_free(Context); }
};

int DecodeWithLibspng(const uint8_t* data, size_t size, TDecodedPicture& out) {
  TSpngContext spng;
  if (spng.Context == nullptr) {
    return kPicErrNoMemory;
  }
  spng_ctx* ctx = spng.Context;
  spng_ihdr ihdr{};
  if (spng_set_png_buffer(ctx, data, size) != 0 || spng_get_ihdr(ctx, &ihdr) != 0) {
    return kPicErrCorrupt;
  }
  spng_trns trns{};
  out.HasAlpha = spng_get_trns(ctx, &trns) == 0;
  const int channels = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR ? 3 : 1;
  const int error = AllocatePicturePixels(out.Pixels, ihdr.width, ihdr.height,
                                          PngDataLimit(size, channels * ihdr.bit_depth));
  if (error != kPicErrNone) {
    return error;
  }
  if (spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8,
                        SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) {
    return kPicErrCorrupt;
  }
  uint32_t* pixels = out.Pixels.Pixels.data();
  const size_t rowBytes = size_t{ihdr.width} * 4;
  for (uint32_t y = 0; y < ihdr.height; ++y) {
    uint32_t* row = pixels + size_t{y} * ihdr.width;
    const int rc = spng_decode_row(ctx, row, rowBytes);
    if (rc != 0 && !(rc == SPNG_EOI && y + 1 == ihdr.height)) {
      return kPicErrCorrupt;
    }
    RgbaToArgb32(row, ihdr.width);
  }
  return kPicErrNone;
}

// Whether libspng decodes the picture faster than libpng: palette pictures of fewer than 8 bits,
// not interlaced. Bit depth, colour type and interlace method come from the IHDR, which a PNG must
// start with.
bool SpngIsFaster(const uint8_t* data, size_t size) {
  if (size < 29 || std::memcmp(data + 12, "IHDR", 4) != 0 || data[28] != 0) {
    return false;
  }
  const uint8_t bitDepth = data[24], colorType = data[25];
  return colorType == 3 && bitDepth < 8;
}

} // namespace

// Deflate makes at most 1032 bytes of every byte it reads (a 258-byte match coded in two bits),
// so a file holds at most 1032 times its size of raw rows.
uint64_t PngDataLimit(size_t fileSize, int bitsPerPixel) {
  return uint64_t{fileSize} * 1032 * 8 / static_cast<uint64_t>(bitsPerPixel);
}

int DecodePng(const uint8_t* data, size_t size, TDecodedPicture& out) {
  const int fast = DecodePngFast(data, size, out);
  if (fast != kPngFastDeclined) {
    return fast;
  }
  if (SpngIsFaster(data, size)) {
    return DecodeWithLibspng(data, size, out);
  }
  return DecodePngWithLibpng(data, size, out);
}

int DecodePngWithLibpng(const uint8_t* data, size_t size, TDecodedPicture& out) {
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
