// The pictures of the rendering server: Chromium's screenshot decoded into RGB, and RGB written in
// the four formats a client asks for. PNG and JPEG are truecolour; GIF and IFF ILBM take a palette
// of 2 to 256 colours made from the page's own colours. Every function may be called from several
// threads at once.
#pragma once

#include "platform/pictures/picture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvani::render {

enum class TPictureKind { Png, Gif, Jpeg, Ilbm };

// The client's "t" field: "png", "gif", "jpg", "iff"; anything else: nullopt.
std::optional<TPictureKind> PictureKindOf(std::string_view t);
const char* PictureExtension(TPictureKind kind); // "png", "gif", "jpg", "iff"
const char*
PictureMimeType(TPictureKind kind); // "image/png", "image/gif", "image/jpeg", "image/x-ilbm"

// A captured page: 8-bit RGB, 3 bytes a pixel, rows without padding.
struct TRgbPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;
};

// Chromium's screenshot (PNG bytes, as Page.captureScreenshot returns them after base64 decoding)
// as 32-bit pixels 0xAARRGGBB, by the client's own PNG reader (its fast road for the forms
// Chromium writes, libpng for the rest). Throws std::runtime_error with a clear text on damaged
// input.
TPixelBuffer DecodeScreenshotPixels(std::string_view pngBytes);
// The same screenshot as RGB (alpha dropped).
TRgbPicture DecodeScreenshot(std::string_view pngBytes);

struct TPixelView; // render/quantiser.h

// The GIF or ILBM picture (kind Gif or Ilbm) of 32-bit pixels, as EncodePicture makes it of the
// same colours as RGB: the road of the server, which decodes Chromium's PNG into such pixels.
std::string EncodePalettePicture(const TPixelView& pixels, TPictureKind kind, int colors);

// The picture in the asked format. colors (the client's "c") counts only for Gif and Ilbm and is
// clamped to 2..256 there; the palette comes from the page's own colours. Png and Jpeg are
// truecolour. Throws std::runtime_error on failure.
std::string EncodePicture(const TRgbPicture& picture, TPictureKind kind, int colors);

} // namespace orvani::render
