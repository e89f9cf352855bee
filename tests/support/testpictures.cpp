/*
 * Turns a synthetic page image into the bytes of a PNG, GIF, JPEG or ILBM file, held in a string.
 * PNG and JPEG are encoded straight from the RGBA page, while GIF and ILBM first pass through an
 * 8-bit quantization. A separate helper patches the size in a finished PNG and recomputes the
 * header checksum.
 */
#include "support/testpictures.h"

#include <zlib.h>

#include <vector>

#include "support/picturewriters.h"

namespace orvani::test {

namespace {

void AppendBigEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

std::string AsString(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// 8 planes of colour indexes with their colour table.
std::string MakeIlbm(const TIndexedImage& image) {
  TIlbmLayout layout;
  layout.Width = image.Width;
  layout.Height = image.Height;
  layout.Planes = 8;
  layout.Values = image.Indexes;
  for (uint32_t color : image.Palette) {
    layout.Cmap.push_back(color & 0x00FFFFFFu);
  }
  // Eight planes can address 256 colours, so a shorter palette is filled up with black.
  layout.Cmap.resize(256, 0);
  return AsString(WriteIlbm(layout));
}

} // namespace

std::string PictureFormatExtension(TPictureFormat format) {
  switch (format) {
  case TPictureFormat::Png:
    return "png";
  case TPictureFormat::Gif:
    return "gif";
  case TPictureFormat::Jpeg:
    return "jpg";
  case TPictureFormat::Ilbm:
    return "iff";
  }
  return "gif";
}

std::string MakePicture(TPictureFormat format, int width, int height) {
  TRgbaImage page = MakePageImage(width, height);
  switch (format) {
  case TPictureFormat::Png:
    return AsString(EncodePng(page, TPngKind::Rgb));
  case TPictureFormat::Gif:
    return AsString(EncodeGif(QuantizeImage(page, 8)));
  case TPictureFormat::Jpeg:
    return AsString(EncodeJpeg(page, 85));
  case TPictureFormat::Ilbm:
    return MakeIlbm(QuantizeImage(page, 8));
  }
  return {};
}

std::string WithHugePngSize(std::string png, uint32_t width, uint32_t height) {
  // 33 bytes are the 8-byte signature plus the whole IHDR chunk (4 length, 4 type, 13 data, 4
  // checksum); shorter input comes back unchanged.
  if (png.size() < 33) {
    return png;
  }
  std::string size;
  AppendBigEndian(size, width, 4);
  AppendBigEndian(size, height, 4);
  png.replace(16, 8, size);
  // The IHDR checksum covers the chunk type and its 13 data bytes (offsets 12..28).
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  std::string crcBytes;
  AppendBigEndian(crcBytes, static_cast<uint32_t>(crc), 4);
  // The checksum follows the 13 data bytes that start at offset 16, hence 29. It must be computed
  // after the new size is in place.
  png.replace(29, 4, crcBytes);
  return png;
}

} // namespace orvani::test
