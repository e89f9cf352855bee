// PNG through libpng, written into a string: zlib at a low level and one cheap filter for every
// row, so that writing keeps pace with the capture.
#include "render/pngwriter.h"

#include <csetjmp>
#include <png.h>
#include <stdexcept>

namespace orvani::render {
namespace {

void AppendToString(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                         length);
}

void FlushNothing(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The part that libpng may leave by longjmp: no object with a destructor lives here.
bool WriteRows(png_structp png, png_infop info, const TRgbPicture& picture, std::string* out) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_write_fn(png, out, AppendToString, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width),
               static_cast<png_uint_32>(picture.Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, kPngCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  const size_t rowBytes = static_cast<size_t>(picture.Width) * 3;
  for (int y = 0; y < picture.Height; ++y) {
    png_write_row(png, picture.Rgb.data() + rowBytes * static_cast<size_t>(y));
  }
  png_write_end(png, nullptr);
  return true;
}

} // namespace

std::string WritePng(const TRgbPicture& picture) {
  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("PNG encoder could not be started");
  }
  std::string out;
  out.reserve(picture.Rgb.size() / 4);
  const bool written = WriteRows(png, info, picture, &out);
  png_destroy_write_struct(&png, &info);
  if (!written) {
    throw std::runtime_error("PNG encoding failed: " + error);
  }
  return out;
}

} // namespace orvani::render
