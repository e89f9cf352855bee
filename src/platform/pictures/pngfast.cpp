// The fast PNG reader. The file is walked first, with every check libpng would make on the way to
// the image data (chunk lengths and names, CRCs, IHDR values, palette and transparency, the zlib
// header); anything doubtful is declined before memory is taken. Then the picture's block is laid
// out as
//
//   [compressed IDAT data ... ]        [ filtered rows: filter byte + row bytes, per row ] [pad]
//   [ 0xAARRGGBB pixels, written row by row from the front                        ] [room ]
//
// Row y is unfiltered into a small row of its own and expanded into pixel row y, which ends before
// row y's filtered bytes begin as long as the block has room for one more row and one byte per
// row behind the pixels; a row without a filter is expanded from where it is, and stays intact
// as the row above of the next.
#include "platform/pictures/pngfast.h"

#include "platform/pictures/pngrows.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <vector>

namespace orvani {
namespace {

constexpr size_t kSignatureBytes = 8;
// Non-image chunks longer than this are left to libpng, which has its own limits for them.
constexpr uint32_t kLongestSideChunk = 1u << 20;
// Room behind the filtered rows for the 16-byte reads of the expansions.
constexpr size_t kReadPad = 16;

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct TSpan {
  const uint8_t* Data;
  size_t Size;
};

struct TPngLayout {
  TPngLayout() { std::fill(Palette, Palette + 256, 0xFF000000u); }
  uint32_t Width = 0;
  uint32_t Height = 0;
  int ColourType = 0;
  int Channels = 0;
  uint32_t Palette[256]; // 0xAARRGGBB; entries past the palette are opaque black, as in libpng
  bool HasTrns = false;
  std::vector<TSpan> Idat;
  size_t IdatBytes = 0;
};

struct TDecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

bool CrcMatches(const uint8_t* chunk, uint32_t length) {
  // The CRC covers the type and the data.
  return libdeflate_crc32(0, chunk + 4, size_t{length} + 4) == Be32(chunk + 8 + length);
}

int ChannelsOf(int colourType) {
  switch (colourType) {
  case 0:
  case 3:
    return 1;
  case 4:
    return 2;
  case 2:
    return 3;
  case 6:
    return 4;
  default:
    return 0;
  }
}

// What the chunk walk has seen so far.
struct TLayoutWalk {
  bool HaveHeader = false;
  bool HavePalette = false;
  bool InIdat = false;
  int PaletteEntries = 0;
  uint64_t IdatLimit = 0;
};

// IHDR: the picture's size and sample layout. False declines the file.
bool ReadHeader(const uint8_t* chunk, uint32_t length, TPngLayout& png, TLayoutWalk& walk) {
  if (std::memcmp(chunk + 4, "IHDR", 4) != 0 || length != 13 || !CrcMatches(chunk, length)) {
    return false;
  }
  const uint8_t* h = chunk + 8;
  png.Width = Be32(h);
  png.Height = Be32(h + 4);
  png.ColourType = h[9];
  png.Channels = ChannelsOf(png.ColourType);
  // 8-bit samples, deflate, adaptive filtering, no interlace: anything else is libpng's.
  if (png.Width == 0 || png.Height == 0 || png.Width > 0x7FFFFFFFu || png.Height > 0x7FFFFFFFu ||
      h[8] != 8 || png.Channels == 0 || h[10] != 0 || h[11] != 0 || h[12] != 0) {
    return false;
  }
  // libpng's limit on one IDAT chunk: the rows plus deflate's overhead.
  const uint64_t rowFactor = uint64_t{png.Width} * png.Channels + 1;
  walk.IdatLimit = uint64_t{png.Height} * rowFactor;
  walk.IdatLimit += 6 + 5 * (walk.IdatLimit / std::min<uint64_t>(rowFactor, 32566) + 1);
  walk.HaveHeader = true;
  return true;
}

// PLTE of an indexed picture. False declines the file.
bool ReadPalette(const uint8_t* chunk, uint32_t length, TPngLayout& png, TLayoutWalk& walk) {
  if (png.ColourType != 3 || walk.HavePalette || png.HasTrns || length == 0 || length % 3 != 0 ||
      length > 3 * 256 || !CrcMatches(chunk, length)) {
    return false;
  }
  walk.HavePalette = true;
  walk.PaletteEntries = static_cast<int>(length / 3);
  for (int i = 0; i < walk.PaletteEntries; ++i) {
    const uint8_t* c = chunk + 8 + 3 * i;
    png.Palette[i] = 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
  }
  return true;
}

// tRNS of an indexed picture; transparency of grey and RGB pictures (a colour key) is left to
// libpng. False declines the file.
bool ReadTransparency(const uint8_t* chunk, uint32_t length, TPngLayout& png,
                      const TLayoutWalk& walk) {
  if (png.ColourType != 3 || !walk.HavePalette || png.HasTrns || length == 0 ||
      length > static_cast<uint32_t>(walk.PaletteEntries) || !CrcMatches(chunk, length)) {
    return false;
  }
  png.HasTrns = true;
  for (uint32_t i = 0; i < length; ++i) {
    png.Palette[i] = (png.Palette[i] & 0x00FFFFFFu) | uint32_t{chunk[8 + i]} << 24;
  }
  return true;
}

// One chunk after the header. False declines the file.
bool ReadChunk(const uint8_t* chunk, uint32_t length, TPngLayout& png, TLayoutWalk& walk) {
  if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
    if ((png.ColourType == 3 && !walk.HavePalette) || length > walk.IdatLimit ||
        !CrcMatches(chunk, length)) {
      return false;
    }
    walk.InIdat = true;
    png.Idat.push_back({chunk + 8, length});
    png.IdatBytes += length;
    return true;
  }
  if (std::memcmp(chunk + 4, "PLTE", 4) == 0) {
    return ReadPalette(chunk, length, png, walk);
  }
  if (std::memcmp(chunk + 4, "tRNS", 4) == 0) {
    return ReadTransparency(chunk, length, png, walk);
  }
  // Another critical chunk (IEND before the data, unknown ones), or a huge one, declines.
  return (chunk[4] & 0x20) != 0 && length <= kLongestSideChunk;
}

// Walks the chunks up to the end of the IDAT run. False declines the file.
bool ReadLayout(const uint8_t* data, size_t size, TPngLayout& png) {
  static const uint8_t kSignature[kSignatureBytes] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size < kSignatureBytes || std::memcmp(data, kSignature, kSignatureBytes) != 0) {
    return false;
  }
  size_t pos = kSignatureBytes;
  TLayoutWalk walk;
  for (;;) {
    if (size - pos < 12) {
      return false; // cut inside a chunk header
    }
    const uint8_t* chunk = data + pos;
    const uint32_t length = Be32(chunk);
    if (length > 0x7FFFFFFFu || length > size - pos - 12) {
      return false;
    }
    for (int i = 4; i < 8; ++i) {
      if (!IsLetter(chunk[i])) {
        return false;
      }
    }
    if (walk.InIdat && std::memcmp(chunk + 4, "IDAT", 4) != 0) {
      break; // libpng reads no further than the image data
    }
    const bool ok = walk.HaveHeader ? ReadChunk(chunk, length, png, walk)
                                    : ReadHeader(chunk, length, png, walk);
    if (!ok) {
      return false;
    }
    pos += size_t{length} + 12;
  }
  return walk.InIdat;
}

// Inflates the staged zlib stream into `target`, exactly `targetBytes` of it; the stream must end
// within the data with a matching Adler-32 (libpng reads to its end and fails when the IDATs run
// out first or the check value differs).
bool Inflate(const uint8_t* stream, size_t streamBytes, uint8_t* target, size_t targetBytes) {
  if (streamBytes < 2 + 4) {
    return false;
  }
  const uint8_t cmf = stream[0], flg = stream[1];
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (uint32_t{cmf} << 8 | flg) % 31 != 0 ||
      (flg & 0x20) != 0) {
    return false;
  }
  std::unique_ptr<libdeflate_decompressor, TDecompressorFree> inflater(
      libdeflate_alloc_decompressor());
  if (!inflater) {
    return false;
  }
  size_t consumed = 0, produced = 0;
  const libdeflate_result result = libdeflate_zlib_decompress_ex(
      inflater.get(), stream, streamBytes, target, targetBytes, &consumed, &produced);
  return result == LIBDEFLATE_SUCCESS && produced == targetBytes;
}

// One unfiltered row into its 32-bit pixels.
void ExpandRow(const TPngLayout& png, const uint8_t* raw, uint32_t* target, size_t width) {
  switch (png.ColourType) {
  case 2:
    ExpandRgb8(raw, target, width);
    break;
  case 6:
    ExpandRgba8(raw, target, width);
    break;
  case 0:
    ExpandGrey8(raw, target, width);
    break;
  case 4:
    ExpandGreyAlpha8(raw, target, width);
    break;
  default:
    ExpandIndexed8(raw, target, width, png.Palette);
    break;
  }
}

// Unfilters the inflated rows and expands them into pixels. Rows are unfiltered into two small
// rows that take turns (they stay in the first-level cache); rows without a filter are expanded
// from where they are. False for a bad filter type.
bool UnfilterAndExpand(const TPngLayout& png, const uint8_t* rows, uint32_t* pixels) {
  const size_t width = png.Width, height = png.Height;
  const size_t bpp = static_cast<size_t>(png.Channels);
  const size_t rowBytes = width * bpp;
  const size_t scratchBytes = rowBytes + kReadPad;
  std::vector<uint8_t> scratch(2 * scratchBytes);
  const uint8_t* prev = nullptr;
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = rows + y * (rowBytes + 1);
    const uint8_t* raw = row + 1;
    if (row[0] != 0) {
      uint8_t* unfiltered = scratch.data() + (y & 1) * scratchBytes;
      if (!UnfilterPngRow(row[0], raw, unfiltered, prev, rowBytes, static_cast<int>(bpp))) {
        return false;
      }
      raw = unfiltered;
    }
    ExpandRow(png, raw, pixels + y * width, width);
    prev = raw;
  }
  return true;
}

} // namespace

int DecodePngFast(const uint8_t* data, size_t size, TDecodedPicture& out) {
  TPngLayout png;
  if (!ReadLayout(data, size, png)) {
    return kPngFastDeclined;
  }
  const size_t width = png.Width, height = png.Height;
  const size_t bpp = static_cast<size_t>(png.Channels);
  const uint64_t rowBytes = uint64_t{width} * bpp;
  const uint64_t filtered = uint64_t{height} * (rowBytes + 1);
  const uint64_t pixelBytes = uint64_t{width} * height * 4;
  // Room behind the pixels: one row and one byte per row (see the layout above), or whatever more
  // the compressed data needs in front of the filtered rows.
  const uint64_t expandRoom = rowBytes + 1 + height;
  const uint64_t stageRoom =
      png.IdatBytes + filtered > pixelBytes ? png.IdatBytes + filtered - pixelBytes : 0;
  const uint64_t extra = std::max(expandRoom, stageRoom) + kReadPad;
  if (pixelBytes > SIZE_MAX / 2 || extra > SIZE_MAX / 2) {
    return kPngFastDeclined;
  }
  const int error = AllocatePicturePixels(
      out.Pixels, width, height, PngDataLimit(size, png.Channels * 8), static_cast<size_t>(extra));
  if (error != kPicErrNone) {
    return error;
  }
  uint32_t* pixels = out.Pixels.Pixels.data();
  uint8_t* block = reinterpret_cast<uint8_t*>(pixels);
  const size_t blockEnd = static_cast<size_t>(pixelBytes + extra - kReadPad);
  uint8_t* rows = block + blockEnd - filtered;

  // Stage the IDAT data at the front, one stream, then inflate it into the tail.
  size_t staged = 0;
  for (const TSpan& span : png.Idat) {
    std::memcpy(block + staged, span.Data, span.Size);
    staged += span.Size;
  }
  if (!Inflate(block, staged, rows, static_cast<size_t>(filtered))) {
    out.Pixels.Pixels.Release();
    out.Pixels = TPixelBuffer();
    return kPngFastDeclined;
  }

  if (!UnfilterAndExpand(png, rows, pixels)) {
    out.Pixels.Pixels.Release();
    out.Pixels = TPixelBuffer();
    return kPngFastDeclined; // a bad filter type: libpng's error
  }
  out.HasAlpha = (png.ColourType & 4) != 0 || png.HasTrns;
  return kPicErrNone;
}

} // namespace orvani
