// ILBM writer. Each picture row becomes one row of every bit plane in turn, each padded to whole
// 16-bit words and packed with ByteRun1 on its own. Eight pixels' indexes are turned into one
// byte of each plane with a multiplication that gathers one bit of every byte (see PlaneByte),
// so the planar conversion costs a few operations a pixel. Rows are packed in bands on a few
// threads, each band into a piece of its own, and the pieces joined in order.
#include "render/ilbmwriter.h"

#include "platform/pictures/byterun1.h"
#include "platform/pictures/ilbm.h"
#include "render/bands.h"

#include <cstring>
#include <stdexcept>

namespace orvani::render {
namespace {

void PutU16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
  out.push_back(static_cast<char>(value & 0xFF));
}

void PutU32(std::string& out, uint32_t value) {
  PutU16(out, value >> 16);
  PutU16(out, value & 0xFFFF);
}

void PutU32At(std::string& out, size_t pos, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[pos + i] = static_cast<char>(value >> (24 - 8 * i) & 0xFF);
  }
}

// Eight indexes as one word, the first in the low byte.
uint64_t LoadEight(const uint8_t* indexes) {
  uint64_t word;
  std::memcpy(&word, indexes, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// Bit `plane` of each of the eight indexes, the first index in the top bit. The mask leaves bit
// 8k for index k; the factor has the terms 2^(63 - 9j), which move bit 8k to 63 - k for j = k
// and to no other place in the top byte (8k - 9j never lies in -7..0 for j != k), and no two
// products share a bit, so no carry reaches the top byte.
uint8_t PlaneByte(uint64_t eight, int plane) {
  const uint64_t bits = (eight >> plane) & 0x0101010101010101ull;
  return static_cast<uint8_t>((bits * 0x8040201008040201ull) >> 56);
}

// The BODY bytes of rows [begin, end): every plane row of each picture row, packed.
std::string PackRows(const TIndexedPicture& picture, int planes, size_t begin, size_t end) {
  const size_t width = static_cast<size_t>(picture.Width);
  const size_t rowBytes = IlbmRowBytes(width);
  std::string out;
  out.reserve((end - begin) * planes * ByteRun1Bound(rowBytes));
  // The row's indexes padded with zeros to the plane rows' width, and one plane row at a time.
  std::vector<uint8_t> row(rowBytes * 8, 0);
  std::vector<uint8_t> planeRow(rowBytes);
  std::vector<uint8_t> packed(ByteRun1Bound(rowBytes));
  for (size_t y = begin; y < end; ++y) {
    std::memcpy(row.data(), picture.Indexes.data() + y * width, width);
    for (int plane = 0; plane < planes; ++plane) {
      for (size_t i = 0; i < rowBytes; ++i) {
        planeRow[i] = PlaneByte(LoadEight(row.data() + i * 8), plane);
      }
      const size_t length = PackByteRun1(planeRow.data(), rowBytes, packed.data());
      out.append(reinterpret_cast<const char*>(packed.data()), length);
    }
  }
  return out;
}

} // namespace

int IlbmPlanesFor(size_t paletteSize) {
  int planes = 1;
  while (planes < 8 && (size_t{1} << planes) < paletteSize) {
    ++planes;
  }
  return planes;
}

std::string WriteIlbm(const TIndexedPicture& picture) {
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Width > 65535 ||
      picture.Height > 65535) {
    throw std::runtime_error("ILBM pictures are 1 to 65535 pixels in each direction");
  }
  const int planes = IlbmPlanesFor(picture.Palette.size());
  const size_t width = static_cast<size_t>(picture.Width);
  const size_t rowBytes = IlbmRowBytes(width);
  const size_t cmapEntries = size_t{1} << planes;

  std::string out;
  out.reserve(64 + cmapEntries * 3);
  out += "FORM";
  PutU32(out, 0); // the form's size, set at the end
  out += "ILBMBMHD";
  PutU32(out, 20);
  PutU16(out, picture.Width);
  PutU16(out, picture.Height);
  PutU32(out, 0); // position 0, 0
  out.push_back(static_cast<char>(planes));
  out.push_back(static_cast<char>(kIlbmMaskNone));
  out.push_back(static_cast<char>(kIlbmCompressionByteRun1));
  out.push_back(0); // pad
  PutU16(out, 0);   // transparent colour (unused)
  out.push_back(1); // pixel aspect 1:1
  out.push_back(1);
  PutU16(out, picture.Width); // page size
  PutU16(out, picture.Height);

  out += "CMAP";
  PutU32(out, static_cast<uint32_t>(cmapEntries * 3));
  for (size_t i = 0; i < cmapEntries; ++i) {
    const TPaletteColour colour =
        i < picture.Palette.size() ? picture.Palette[i] : TPaletteColour{};
    out.push_back(static_cast<char>(colour.R));
    out.push_back(static_cast<char>(colour.G));
    out.push_back(static_cast<char>(colour.B));
  }

  out += "BODY";
  const size_t bodySizeAt = out.size();
  PutU32(out, 0);
  const size_t bodyStart = out.size();
  const size_t rows = static_cast<size_t>(picture.Height);
  const size_t bands = BandCount(rows * width);
  std::vector<std::string> pieces(bands);
  ForBands(rows, bands, [&](size_t band, size_t begin, size_t end) {
    pieces[band] = PackRows(picture, planes, begin, end);
  });
  size_t bodyBytes = 0;
  for (const std::string& piece : pieces) {
    bodyBytes += piece.size();
  }
  out.reserve(out.size() + bodyBytes + 1);
  for (const std::string& piece : pieces) {
    out += piece;
  }
  const size_t bodySize = out.size() - bodyStart;
  PutU32At(out, bodySizeAt, static_cast<uint32_t>(bodySize));
  if (bodySize % 2 != 0) {
    out.push_back(0);
  }
  PutU32At(out, 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

} // namespace orvani::render
