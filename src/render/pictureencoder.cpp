// The format names of the client's "t" field, the screenshot decoder and the choice of writer.
#include "render/pictureencoder.h"

#include "platform/pictures/picturecodecs.h"
#include "protocol/wrpwire.h"
#include "render/gifwriter.h"
#include "render/ilbmwriter.h"
#include "render/jpegwriter.h"
#include "render/pngwriter.h"
#include "render/quantiser.h"

#include <algorithm>
#include <stdexcept>

namespace orvani::render {
namespace {

// Checks that the size and the buffer agree before a writer relies on them: a 2 x 2 picture must
// hold exactly 12 bytes. The product is formed in size_t so that large sides do not overflow an
// int.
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

// The match is exact, including case. None is left to the caller to report, as ReadPageRequest
// does with its "unknown picture format" error.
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

// The extension is the same word as the "t" value, so PictureKindOf turns it back into the kind it
// came from.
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

// KindOfMime in the picture answers finds a kind by comparing with these strings, so they must
// stay different from one another.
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

TPixelBuffer DecodeScreenshotPixels(std::string_view pngBytes) {
  TDecodedPicture decoded;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(pngBytes.data());
  // The format is checked by content first, so other data gets its own error instead of a PNG
  // reading error. Both failures throw, and no partly read picture is returned.
  if (DetectPictureFormat(data, pngBytes.size()) != TPictureFormat::Png) {
    throw std::runtime_error("screenshot is no PNG picture");
  }
  // The reader's pixel limit is the server's largest page (8192 x 32768), and it checks the
  // declared size against the file's bytes before it takes memory.
  if (const int error = DecodePng(data, pngBytes.size(), decoded); error != 0) {
    throw std::runtime_error("screenshot PNG cannot be read: " + PictureErrorText(error));
  }
  // A member of a local variable is not moved on return by itself; without std::move all the
  // pixels would be copied.
  return std::move(decoded.Pixels);
}

TRgbPicture DecodeScreenshot(std::string_view pngBytes) {
  const TPixelBuffer pixels = DecodeScreenshotPixels(pngBytes);
  TRgbPicture picture{pixels.Width, pixels.Height, {}};
  picture.Rgb.resize(pixels.Pixels.size() * 3);
  uint8_t* rgb = picture.Rgb.data();
  // Each 32-bit pixel becomes three bytes, from bits 16 to 23 down to the lowest eight, and the
  // top byte is dropped: 0xFF336699 gives 0x33, 0x66, 0x99. The resize above made room for exactly
  // these writes.
  for (const uint32_t c : pixels.Pixels) {
    *rgb++ = static_cast<uint8_t>(c >> 16);
    *rgb++ = static_cast<uint8_t>(c >> 8);
    *rgb++ = static_cast<uint8_t>(c);
  }
  return picture;
}

std::string EncodePicture(const TRgbPicture& picture, TPictureKind kind, int colors) {
  CheckPicture(picture);
  // A request may ask for up to 16777216 colours, which becomes 256 here. The count matters only
  // to GIF and ILBM; the PNG and JPEG writers are not given it.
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

// Works on a view of pixels owned by the caller, which must keep them alive during the call.
// MakePagePicture passes its decoded pixels straight in and so avoids the three-byte copy that
// DecodeScreenshot makes.
std::string EncodePalettePicture(const TPixelView& pixels, TPictureKind kind, int colors) {
  if (pixels.Width <= 0 || pixels.Height <= 0 || pixels.Pixels == nullptr) {
    throw std::runtime_error("picture has no pixels (" + std::to_string(pixels.Width) + " x " +
                             std::to_string(pixels.Height) + ")");
  }
  switch (kind) {
  case TPictureKind::Gif:
    return WriteGif(QuantisePixels(pixels, colors));
  case TPictureKind::Ilbm:
    return WriteIlbm(QuantisePixels(pixels, colors));
  // PNG and JPEG are refused here; MakePagePicture has returned for both before it gets to this
  // call.
  default:
    throw std::runtime_error(std::string("no palette picture kind: ") + PictureExtension(kind));
  }
}

} // namespace orvani::render
