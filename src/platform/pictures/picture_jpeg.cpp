// JPEG through TurboJPEG, decompressed straight into the picture's buffer in the pixel format
// whose bytes read as 0xAARRGGBB words (BGRA on little-endian machines), alpha 0xFF.
#include "platform/pictures/picturecodecs.h"

#include <cstring>
#include <optional>
#include <turbojpeg.h>

namespace orvani {
namespace {

struct TTurboJpeg {
  tjhandle Handle = tjInitDecompress();
  ~TTurboJpeg() {
    if (Handle != nullptr) {
      tjDestroy(Handle);
    }
  }
};

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr int kArgb32Format = TJPF_BGRA;
#else
constexpr int kArgb32Format = TJPF_ARGB;
#endif

// TurboJPEG fails with warnings too, and its error code cannot tell them from a fatal error
// after one. A picture is kept when its last pixel, cleared before, was written (the rows come
// out in order, so every row was) and no warning said that data ended early, after which the
// library fills the rest itself: that file is incomplete.
bool IsComplete(tjhandle handle, const uint32_t& lastPixel) {
  return lastPixel != 0 && std::strstr(tjGetErrorStr2(handle), "remature end") == nullptr;
}

// Walks the markers of the file from the one after SOI, skipping fill bytes, and gives each to
// visit with its position and length until visit decides (its answer) or the markers end (false).
template <typename TVisit> bool DecideByMarkers(const uint8_t* data, size_t size, TVisit visit) {
  size_t pos = 2;
  while (pos + 4 <= size && data[pos] == 0xFF) {
    const uint8_t marker = data[pos + 1];
    if (marker == 0xFF) { // fill byte
      ++pos;
      continue;
    }
    const size_t length = size_t{data[pos + 2]} << 8 | data[pos + 3];
    if (const std::optional<bool> answer = visit(marker, pos, length)) {
      return *answer;
    }
    pos += 2 + length;
  }
  return false;
}

// Whether the frame is arithmetic-coded (SOF9 to SOF15 but DAC, SOF12): such coding can spend
// less than a bit on a block, so no bound on the picture size follows from the file size.
bool IsArithmeticCoded(const uint8_t* data, size_t size) {
  return DecideByMarkers(data, size, [](uint8_t marker, size_t, size_t) -> std::optional<bool> {
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      return marker >= 0xC9;
    }
    return std::nullopt;
  });
}

// Huffman coding spends at least one bit on every 8x8 block of the full-resolution component.
uint64_t JpegDataLimit(const uint8_t* data, size_t size) {
  return IsArithmeticCoded(data, size) ? UINT64_MAX : uint64_t{size} * 8 * 64;
}

// Whether the file carries Adobe's APP14 marker. Adobe's programs store CMYK inverted (0 is full
// ink), and a file with that marker is read so, as every common reader does; without it the
// samples are plain ink amounts.
bool HasAdobeMarker(const uint8_t* data, size_t size) {
  return DecideByMarkers(data, size,
                         [&](uint8_t marker, size_t pos, size_t length) -> std::optional<bool> {
                           if (marker == 0xDA) { // start of scan: no more markers before the data
                             return false;
                           }
                           if (marker == 0xEE && length >= 7 && pos + 9 <= size &&
                               std::memcmp(data + pos + 4, "Adobe", 5) == 0) {
                             return true;
                           }
                           return std::nullopt;
                         });
}

// CMYK samples (as TurboJPEG gives them, YCCK already turned into CMYK) into 0xAARRGGBB words in
// place: each pixel keeps its four bytes.
void CmykToArgb(TPixelStore& pixels, bool inverted) {
  for (uint32_t& pixel : pixels) {
    uint8_t sample[4];
    std::memcpy(sample, &pixel, 4);
    uint32_t c = sample[0], m = sample[1], y = sample[2], k = sample[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // What is left of white under the ink: (255 - ink) * (255 - black) / 255, rounded.
    const uint32_t r = (c * k + 127) / 255;
    const uint32_t g = (m * k + 127) / 255;
    const uint32_t b = (y * k + 127) / 255;
    pixel = 0xFF000000u | r << 16 | g << 8 | b;
  }
}

} // namespace

int DecodeJpeg(const uint8_t* data, size_t size, TDecodedPicture& out) {
  TTurboJpeg jpeg;
  if (jpeg.Handle == nullptr) {
    return kPicErrNoMemory;
  }
  const unsigned long length = static_cast<unsigned long>(size);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(jpeg.Handle, data, length, &width, &height, &subsampling, &colorspace) !=
      0) {
    return kPicErrCorrupt;
  }
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  if (width <= 0 || height <= 0) {
    return kPicErrCorrupt;
  }
  const int error = AllocatePicturePixels(out.Pixels, static_cast<uint64_t>(width),
                                          static_cast<uint64_t>(height), JpegDataLimit(data, size));
  if (error != kPicErrNone) {
    return error;
  }
  out.HasAlpha = false;
  TPixelStore& pixels = out.Pixels.Pixels;
  uint32_t& lastPixel = pixels[pixels.size() - 1];
  lastPixel = 0; // every decoded pixel has alpha 0xFF
  auto* target = reinterpret_cast<unsigned char*>(pixels.data());
  if (cmyk) {
    // Any four bytes are a CMYK pixel, so the last one cannot tell whether it was written: only
    // a warning may stand, and not the one of data that ended early.
    if (tjDecompress2(jpeg.Handle, data, length, target, width, 0, height, TJPF_CMYK, 0) != 0 &&
        (tjGetErrorCode(jpeg.Handle) != TJERR_WARNING ||
         std::strstr(tjGetErrorStr2(jpeg.Handle), "remature end") != nullptr)) {
      return kPicErrCorrupt;
    }
    // YCCK is written only with Adobe's marker, and so read inverted too.
    CmykToArgb(pixels, colorspace == TJCS_YCCK || HasAdobeMarker(data, size));
    return kPicErrNone;
  }
  if (tjDecompress2(jpeg.Handle, data, length, target, width, 0, height, kArgb32Format, 0) != 0 &&
      !IsComplete(jpeg.Handle, lastPixel)) {
    return kPicErrCorrupt;
  }
  return kPicErrNone;
}

} // namespace orvani
