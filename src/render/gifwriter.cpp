// GIF87a file: screen descriptor with the global colour table, one image descriptor, the LZW
// code stream in sub-blocks of at most 255 bytes, the trailer.
#include "render/gifwriter.h"

#include "render/giflzwencoder.h"

#include <algorithm>
#include <stdexcept>

namespace orvani::render {
namespace {

constexpr size_t kSubBlockBytes = 255;

void PutU16(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

} // namespace

std::string WriteGif(const TIndexedPicture& picture) {
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Width > 65535 ||
      picture.Height > 65535) {
    throw std::runtime_error("GIF pictures are 1 to 65535 pixels in each direction");
  }
  int bits = 1;
  while ((size_t{1} << bits) < picture.Palette.size()) {
    ++bits;
  }
  const int minCodeSize = std::max(2, bits);
  TGifLzwEncoder encoder(minCodeSize);
  encoder.Add(picture.Indexes.data(), picture.Indexes.size());
  const std::string codes = encoder.Finish();

  std::string out;
  out.reserve(32 + 3 * (size_t{1} << bits) + codes.size() + codes.size() / kSubBlockBytes + 4);
  out += "GIF87a";
  PutU16(out, picture.Width);
  PutU16(out, picture.Height);
  // A global colour table of 2^bits entries, with as many bits of colour resolution.
  out.push_back(static_cast<char>(0x80 | (bits - 1) << 4 | (bits - 1)));
  out.push_back(0); // background colour
  out.push_back(0); // no pixel aspect ratio
  for (size_t i = 0; i < (size_t{1} << bits); ++i) {
    const TPaletteColour colour =
        i < picture.Palette.size() ? picture.Palette[i] : TPaletteColour{};
    out.push_back(static_cast<char>(colour.R));
    out.push_back(static_cast<char>(colour.G));
    out.push_back(static_cast<char>(colour.B));
  }
  out.push_back(',');
  PutU16(out, 0); // at 0, 0
  PutU16(out, 0);
  PutU16(out, picture.Width);
  PutU16(out, picture.Height);
  out.push_back(0); // no local colour table, not interlaced
  out.push_back(static_cast<char>(minCodeSize));
  for (size_t at = 0; at < codes.size(); at += kSubBlockBytes) {
    const size_t length = std::min(kSubBlockBytes, codes.size() - at);
    out.push_back(static_cast<char>(length));
    out.append(codes, at, length);
  }
  out.push_back(0); // the end of the sub-blocks
  out.push_back(';');
  return out;
}

} // namespace orvani::render
