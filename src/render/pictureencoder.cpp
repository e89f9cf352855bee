// The format names of the client's "t" field, the screenshot decoder and the choice of writer.
#include "render/pictureencoder.h"

#include "protocol/wrpwire.h"
#include "render/gifwriter.h"
#include "render/ilbmwriter.h"
#include "render/jpegwriter.h"
#include "render/pngwriter.h"
#include "render/quantiser.h"

#include <algorithm>
#include <memory>
#include <spng.h>
#include <stdexcept>

namespace orvani::render {
namespace {

// Chromium pictures are at most as large as the server lets a page be (8192 x 32768); a little
// room above that and no more, so that a damaged header cannot make us take gigabytes.
constexpr uint64_t kMaxScreenshotPixels = 8192ull * 32768;

struct TSpngContext {
  spng_ctx* Context = spng_ctx_new(0);
  ~TSpngContext() { spng_ctx_free(Context); }
};

int SampleChannels(uint8_t colorType) {
  switch (colorType) {
  case SPNG_COLOR_TYPE_TRUECOLOR:
    return 3;
  case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
    return 2;
  case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
    return 4;
  default:
    return 1;
  }
}

void CheckPicture(const TRgbPicture& picture) {
  if (picture.Width <= 0 || picture.Height <= 0) {
    throw std::runtime_error("picture has no pixels (" + std::to_string(picture.Width) + " x " +
                             std::to_string(picture.Height) + ")");
  }
  if (picture.Rgb.size() !=
      static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height) * 3) {
    throw std::runtime_error("picture holds " + std::to_string(picture.Rgb.size()) +
                             " bytes, not 3 for each of its pixels");
  }
}

} // namespace

std::optional<TPictureKind> PictureKindOf(std::string_view t) {
  if (t == wire::kPng) {
    return TPictureKind::Png;
  }
  if (t == wire::kGif) {
    return TPictureKind::Gif;
  }
  if (t == wire::kJpeg) {
    return TPictureKind::Jpeg;
  }
  if (t == wire::kIlbm) {
    return TPictureKind::Ilbm;
  }
  return std::nullopt;
}

const char* PictureExtension(TPictureKind kind) {
  switch (kind) {
  case TPictureKind::Png:
    return wire::kPng;
  case TPictureKind::Gif:
    return wire::kGif;
  case TPictureKind::Jpeg:
    return wire::kJpeg;
  case TPictureKind::Ilbm:
    return wire::kIlbm;
  }
  return wire::kPng;
}

const char* PictureMimeType(TPictureKind kind) {
  switch (kind) {
  case TPictureKind::Png:
    return "image/png";
  case TPictureKind::Gif:
    return "image/gif";
  case TPictureKind::Jpeg:
    return "image/jpeg";
  case TPictureKind::Ilbm:
    return "image/x-ilbm";
  }
  return "image/png";
}

TRgbPicture DecodeScreenshot(std::string_view pngBytes) {
  TSpngContext spng;
  if (spng.Context == nullptr) {
    throw std::runtime_error("screenshot decoder could not be started");
  }
  spng_ctx* ctx = spng.Context;
  spng_ihdr ihdr{};
  if (spng_set_png_buffer(ctx, pngBytes.data(), pngBytes.size()) != 0 ||
      spng_get_ihdr(ctx, &ihdr) != 0) {
    throw std::runtime_error("screenshot is no PNG picture");
  }
  const uint64_t pixels = uint64_t{ihdr.width} * ihdr.height;
  // Deflate makes at most 1032 bytes of each byte it reads, so the file's size bounds the rows.
  const uint64_t bitsPerPixel = uint64_t{ihdr.bit_depth} * SampleChannels(ihdr.color_type);
  if (pixels > kMaxScreenshotPixels || pixels > pngBytes.size() * 1032ull * 8 / bitsPerPixel) {
    throw std::runtime_error("screenshot size " + std::to_string(ihdr.width) + " x " +
                             std::to_string(ihdr.height) + " is damaged or too large");
  }
  size_t size = 0;
  if (spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size) != 0 || size != pixels * 3) {
    throw std::runtime_error("screenshot PNG is of a kind that cannot be read");
  }
  TRgbPicture picture;
  picture.Width = static_cast<int>(ihdr.width);
  picture.Height = static_cast<int>(ihdr.height);
  picture.Rgb.resize(size);
  const int rc = spng_decode_image(ctx, picture.Rgb.data(), size, SPNG_FMT_RGB8, 0);
  if (rc != 0) {
    throw std::runtime_error(std::string("screenshot PNG is damaged: ") + spng_strerror(rc));
  }
  return picture;
}

std::string EncodePicture(const TRgbPicture& picture, TPictureKind kind, int colors) {
  CheckPicture(picture);
  colors = std::clamp(colors, 2, 256);
  switch (kind) {
  case TPictureKind::Png:
    return WritePng(picture);
  case TPictureKind::Jpeg:
    return WriteJpeg(picture);
  case TPictureKind::Gif:
    return WriteGif(QuantisePicture(picture, colors));
  case TPictureKind::Ilbm:
    return WriteIlbm(QuantisePicture(picture, colors));
  }
  throw std::runtime_error("unknown picture kind");
}

} // namespace orvani::render
