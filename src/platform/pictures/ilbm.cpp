// The ILBM reader: walks the chunks of the FORM, checks the header against the bytes present,
// then unpacks the BODY row by row and turns each row of planes into pixels.
//
// Colour handling follows what the Amiga display shows, as netpbm's ilbmtoppm reads it: CMAP
// entries are taken as 8-bit values as they stand; without a CMAP, values are grey levels; in
// HAM, each row starts from black and a modify code replaces the high bits of one component
// while the held colour's low bits stay (as the AGA chips do); in Extra-Half-Brite, colours 32 to
// 63 are colours 0 to 31 with every component halved, whatever the CMAP holds there.
#include "platform/pictures/ilbm.h"

#include "platform/pictures/ilbmplanar.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace orvani {
namespace {

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

bool IsId(const uint8_t* p, const char* id) {
  return std::memcmp(p, id, 4) == 0;
}

struct TBitMapHeader {
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t Planes = 0;
  uint8_t Masking = 0;
  uint8_t Compression = 0;
  uint16_t TransparentColor = 0;
};

struct TIlbmChunks {
  bool HasHeader = false;
  TBitMapHeader Header;
  const uint8_t* Cmap = nullptr;
  size_t CmapColors = 0;
  uint32_t Camg = 0;
  bool HasBody = false;
  const uint8_t* Body = nullptr;
  size_t BodySize = 0;
};

// Walks the chunks up to the BODY; chunks after it and unknown chunks are skipped. A BODY that
// runs past the end of the file is kept with the bytes present: the size check reports it.
int ReadChunks(const uint8_t* data, size_t size, TIlbmChunks& chunks) {
  const uint64_t formEnd = uint64_t{8} + Be32(data + 4);
  const size_t end = formEnd < size ? static_cast<size_t>(formEnd) : size;
  size_t pos = 12;
  while (pos <= end && end - pos >= 8) {
    const uint8_t* id = data + pos;
    const size_t length = Be32(data + pos + 4);
    const uint8_t* body = data + pos + 8;
    const size_t available = end - pos - 8;
    if (IsId(id, "BODY")) {
      chunks.HasBody = true;
      chunks.Body = body;
      chunks.BodySize = std::min(length, available);
      return kPicErrNone;
    }
    if (length > available) {
      return kPicErrCorrupt;
    }
    if (IsId(id, "BMHD")) {
      if (length < 20) {
        return kPicErrCorrupt;
      }
      TBitMapHeader& h = chunks.Header;
      h.Width = Be16(body);
      h.Height = Be16(body + 2);
      h.Planes = body[8];
      h.Masking = body[9];
      h.Compression = body[10];
      h.TransparentColor = Be16(body + 12);
      chunks.HasHeader = true;
    } else if (IsId(id, "CMAP")) {
      chunks.Cmap = body;
      chunks.CmapColors = std::min<size_t>(length / 3, 256);
    } else if (IsId(id, "CAMG") && length >= 4) {
      chunks.Camg = Be32(body);
    }
    // Chunks of odd length are followed by a pad byte.
    const size_t step = 8 + length + (length & 1);
    if (step > end - pos) {
      break;
    }
    pos += step;
  }
  return kPicErrCorrupt; // no BODY
}

// Hands out the plane rows of the BODY one picture row at a time: pointers into the file when it
// is uncompressed, into a row buffer after unpacking ByteRun1.
class TBodyReader {
public:
  TBodyReader(const uint8_t* body, size_t size, size_t rowBytes, int planesPerRow, bool byteRun1)
      : pos_(body), end_(body + size), rowBytes_(rowBytes), planesPerRow_(planesPerRow),
        byteRun1_(byteRun1) {
    if (byteRun1_) {
      row_.resize(rowBytes * static_cast<size_t>(planesPerRow) + kSlack);
    }
  }

  // Fills planes[0 .. planesPerRow) for the next row; false when the BODY is damaged or short.
  bool NextRow(const uint8_t** planes) {
    for (int p = 0; p < planesPerRow_; ++p) {
      if (!byteRun1_) {
        if (static_cast<size_t>(end_ - pos_) < rowBytes_) {
          return false;
        }
        planes[p] = pos_;
        pos_ += rowBytes_;
      } else {
        uint8_t* target = row_.data() + rowBytes_ * static_cast<size_t>(p);
        if (!UnpackByteRun1(target)) {
          return false;
        }
        planes[p] = target;
      }
    }
    return true;
  }

private:
  // ByteRun1: n in 0..127 copies n + 1 bytes, n in -127..-1 repeats the next byte 1 - n times,
  // -128 does nothing. A run may not cross the end of a plane row. Runs are short on rendered
  // pages, so they are written 8 bytes at a time; the stores may reach up to 15 bytes past the
  // run into the row buffer's slack or into bytes that later runs overwrite.
  bool UnpackByteRun1(uint8_t* target) {
    size_t filled = 0;
    while (filled < rowBytes_) {
      if (pos_ == end_) {
        return false;
      }
      const int n = static_cast<int8_t>(*pos_++);
      if (n >= 0) {
        const size_t count = static_cast<size_t>(n) + 1;
        const size_t available = static_cast<size_t>(end_ - pos_);
        if (count > rowBytes_ - filled || count > available) {
          return false;
        }
        if (count <= 16 && available >= 16) {
          std::memcpy(target + filled, pos_, 16);
        } else {
          std::memcpy(target + filled, pos_, count);
        }
        pos_ += count;
        filled += count;
      } else if (n != -128) {
        const size_t count = static_cast<size_t>(1 - n);
        if (count > rowBytes_ - filled || pos_ == end_) {
          return false;
        }
        const uint64_t pattern = *pos_++ * uint64_t{0x0101010101010101};
        for (size_t i = 0; i < count; i += 8) {
          std::memcpy(target + filled + i, &pattern, 8);
        }
        filled += count;
      }
    }
    return true;
  }

  static constexpr size_t kSlack = 16;
  const uint8_t* pos_;
  const uint8_t* end_;
  size_t rowBytes_;
  int planesPerRow_;
  bool byteRun1_;
  std::vector<uint8_t> row_;
};

enum class TIlbmMode { Indexed, Ham, Deep };

// The colours that pixel values stand for. A value is in the CMAP when (value & ValidMask) <
// ValidCount: the CMAP's entries, and in Extra-Half-Brite also their halves 32 entries on. A
// picture that uses another value is refused.
struct TIlbmPalette {
  uint32_t Colors[256] = {};
  uint32_t ValidMask = 0xFF;
  uint32_t ValidCount = 256;
  bool AllValid = true; // every value the planes can form is in the CMAP
};

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return kOpaque | r << 16 | g << 8 | b;
}

// Grey levels for pictures without a CMAP: value v of maxValue, scaled to 0..255. HAM base
// colours are scaled down, as ilbmtoppm does; plain pictures are rounded.
uint32_t Grey(uint32_t v, uint32_t maxValue, bool roundToNearest) {
  const uint32_t level = (v * 255 + (roundToNearest ? maxValue / 2 : 0)) / maxValue;
  return Rgb(level, level, level);
}

// Builds the palette for `valueBits`-bit colour values (the index bits of HAM).
void BuildPalette(const TIlbmChunks& chunks, TIlbmMode mode, int valueBits, TIlbmPalette& palette) {
  const uint32_t values = 1u << valueBits;
  if (chunks.Cmap == nullptr) {
    for (uint32_t v = 0; v < values; ++v) {
      palette.Colors[v] = Grey(v, values - 1, mode != TIlbmMode::Ham);
    }
    return;
  }
  const uint32_t count = static_cast<uint32_t>(chunks.CmapColors);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* c = chunks.Cmap + 3 * i;
    palette.Colors[i] = Rgb(c[0], c[1], c[2]);
  }
  palette.ValidCount = count;
  const bool halfBrite =
      mode == TIlbmMode::Indexed && valueBits == 6 && (chunks.Camg & kCamgExtraHalfBrite) != 0;
  if (halfBrite) {
    for (uint32_t i = 0; i < 32; ++i) {
      palette.Colors[32 + i] = kOpaque | ((palette.Colors[i] >> 1) & 0x7F7F7F);
    }
    palette.ValidMask = 0x1F;
    palette.ValidCount = std::min<uint32_t>(count, 32);
  }
  palette.AllValid = std::min(values - 1, palette.ValidMask) < palette.ValidCount;
}

bool InPalette(const TIlbmPalette& palette, uint32_t value) {
  return (value & palette.ValidMask) < palette.ValidCount;
}

bool RowUsesOnlyValid(const uint8_t* values, int width, const TIlbmPalette& palette) {
  return HighestValue(values, width, static_cast<uint8_t>(palette.ValidMask)) < palette.ValidCount;
}

void IndexesToPixels(const uint8_t* indexes, const uint8_t* mask, int width, const uint32_t* colors,
                     uint32_t* out) {
  if (mask == nullptr) {
    for (int x = 0; x < width; ++x) {
      out[x] = colors[indexes[x]];
    }
  } else {
    for (int x = 0; x < width; ++x) {
      out[x] = (colors[indexes[x]] & 0x00FFFFFFu) | uint32_t{mask[x]} << 24;
    }
  }
}

// Hold-And-Modify as tables over the raw value: the next colour is (held & Keep[raw]) | Set[raw].
// The two top bits of a value choose between a base colour (0), which replaces the held colour,
// and modifying blue (1), red (2) or green (3), which replaces the high bits of that component
// with the value's other bits and keeps the held colour's low bits. Tables instead of a switch:
// the codes change from pixel to pixel, and the branches would mispredict.
struct THamTables {
  uint32_t Keep[256];
  uint32_t Set[256];
  uint8_t NotInCmap[256]; // a base colour that the CMAP does not hold
};

void BuildHamTables(const TIlbmPalette& palette, int hamBits, THamTables& tables) {
  const uint32_t valueMask = (1u << hamBits) - 1;
  const int shift = 8 - hamBits;
  const uint32_t low = (1u << shift) - 1;
  for (uint32_t raw = 0; raw < 256; ++raw) {
    const uint32_t v = raw & valueMask;
    const uint32_t high = v << shift;
    tables.NotInCmap[raw] = 0;
    switch ((raw >> hamBits) & 3) {
    case 0:
      tables.Keep[raw] = 0;
      tables.Set[raw] = palette.Colors[v];
      tables.NotInCmap[raw] = InPalette(palette, v) ? 0 : 1;
      break;
    case 1:
      tables.Keep[raw] = 0xFFFFFF00u | low;
      tables.Set[raw] = high;
      break;
    case 2:
      tables.Keep[raw] = 0xFF00FFFFu | low << 16;
      tables.Set[raw] = high << 16;
      break;
    default:
      tables.Keep[raw] = 0xFFFF00FFu | low << 8;
      tables.Set[raw] = high << 8;
      break;
    }
  }
}

// Each row starts from black. False when a base colour is not in the CMAP.
bool HamToPixels(const uint8_t* values, const uint8_t* mask, int width, int transparent,
                 const THamTables& tables, uint32_t* out) {
  uint32_t held = kOpaque;
  uint8_t notInCmap = 0;
  for (int x = 0; x < width; ++x) {
    const uint8_t raw = values[x];
    held = (held & tables.Keep[raw]) | tables.Set[raw];
    notInCmap |= tables.NotInCmap[raw];
    out[x] = held;
  }
  if (mask != nullptr || transparent >= 0) {
    for (int x = 0; x < width; ++x) {
      uint32_t alpha = mask != nullptr ? mask[x] : 0xFF;
      if (values[x] == transparent) {
        alpha = 0;
      }
      out[x] = (out[x] & 0x00FFFFFFu) | alpha << 24;
    }
  }
  return notInCmap == 0;
}

struct TIlbmLayout {
  TIlbmMode Mode = TIlbmMode::Indexed;
  int Planes = 0;
  int PlanesPerRow = 0; // with the mask plane
  size_t RowBytes = 0;
  bool MaskPlane = false;
  int Transparent = -1; // transparent colour value, -1 for none
};

int CheckHeader(const TIlbmChunks& chunks, TIlbmLayout& layout) {
  if (!chunks.HasHeader || !chunks.HasBody) {
    return kPicErrCorrupt;
  }
  const TBitMapHeader& h = chunks.Header;
  if (h.Width == 0 || h.Height == 0) {
    return kPicErrCorrupt;
  }
  if (h.Compression > kIlbmCompressionByteRun1 || h.Masking > kIlbmMaskLasso) {
    return kPicErrUnsupported;
  }
  layout.Planes = h.Planes;
  if (h.Planes == 24 || h.Planes == 32) {
    layout.Mode = TIlbmMode::Deep;
  } else if (h.Planes >= 1 && h.Planes <= 8) {
    layout.Mode =
        (chunks.Camg & kCamgHam) != 0 && h.Planes >= 3 ? TIlbmMode::Ham : TIlbmMode::Indexed;
  } else {
    return kPicErrUnsupported;
  }
  layout.MaskPlane = h.Masking == kIlbmMaskPlane;
  if (h.Masking == kIlbmMaskTransparentColor && layout.Mode != TIlbmMode::Deep &&
      h.TransparentColor < (1u << h.Planes)) {
    layout.Transparent = h.TransparentColor;
  }
  layout.PlanesPerRow = h.Planes + (layout.MaskPlane ? 1 : 0);
  layout.RowBytes = IlbmRowBytes(h.Width);

  // The BODY must be able to hold every row: uncompressed exactly, ByteRun1 at its best
  // compression of 128 bytes from 2.
  const uint64_t planeRows = uint64_t{h.Height} * static_cast<uint64_t>(layout.PlanesPerRow);
  const uint64_t perPlaneRow =
      h.Compression == kIlbmCompressionNone ? layout.RowBytes : 2 * ((layout.RowBytes + 127) / 128);
  if (uint64_t{h.Width} * h.Height > TPictureObject::kMaxPixels) {
    return kPicErrTooLarge;
  }
  if (chunks.BodySize < planeRows * perPlaneRow) {
    return kPicErrCorrupt;
  }
  return kPicErrNone;
}

int DecodeRows(const TIlbmChunks& chunks, const TIlbmLayout& layout, TDecodedPicture& out) {
  const TBitMapHeader& h = chunks.Header;
  const int width = h.Width;
  TBodyReader body(chunks.Body, chunks.BodySize, layout.RowBytes, layout.PlanesPerRow,
                   h.Compression == kIlbmCompressionByteRun1);

  TIlbmPalette palette;
  const int hamBits = layout.Planes - 2;
  if (layout.Mode != TIlbmMode::Deep) {
    BuildPalette(chunks, layout.Mode, layout.Mode == TIlbmMode::Ham ? hamBits : layout.Planes,
                 palette);
    if (layout.Mode == TIlbmMode::Indexed && layout.Transparent >= 0) {
      palette.Colors[layout.Transparent] &= 0x00FFFFFFu;
    }
  }
  std::unique_ptr<THamTables> ham;
  if (layout.Mode == TIlbmMode::Ham) {
    ham = std::make_unique<THamTables>();
    BuildHamTables(palette, hamBits, *ham);
  }

  const uint8_t* planes[33];
  std::vector<uint8_t> values(layout.RowBytes * 8);
  std::vector<uint8_t> mask(layout.MaskPlane ? layout.RowBytes * 8 : 0);
  const uint8_t* rowMask = layout.MaskPlane ? mask.data() : nullptr;
  uint32_t* pixels = out.Pixels.Pixels.data();

  for (int y = 0; y < h.Height; ++y) {
    if (!body.NextRow(planes)) {
      return kPicErrCorrupt;
    }
    uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (layout.MaskPlane) {
      PlaneToMask(planes[layout.Planes], layout.RowBytes, mask.data());
    }
    if (layout.Mode == TIlbmMode::Deep) {
      DeepPlanesToPixels(planes, layout.Planes, rowMask, width, row);
      continue;
    }
    PlanesToIndexes(planes, layout.Planes, layout.RowBytes, values.data());
    if (layout.Mode == TIlbmMode::Ham) {
      if (!HamToPixels(values.data(), rowMask, width, layout.Transparent, *ham, row)) {
        return kPicErrCorrupt;
      }
      continue;
    }
    if (!palette.AllValid && !RowUsesOnlyValid(values.data(), width, palette)) {
      return kPicErrCorrupt;
    }
    IndexesToPixels(values.data(), rowMask, width, palette.Colors, row);
  }
  out.HasAlpha = layout.MaskPlane || layout.Transparent >= 0 || layout.Planes == 32;
  return kPicErrNone;
}

} // namespace

int DecodeIlbm(const uint8_t* data, size_t size, TDecodedPicture& out) {
  if (size < 12 || !IsId(data, "FORM") || !IsId(data + 8, "ILBM")) {
    return kPicErrUnknownType;
  }
  TIlbmChunks chunks;
  int error = ReadChunks(data, size, chunks);
  if (error != kPicErrNone) {
    return error;
  }
  TIlbmLayout layout;
  error = CheckHeader(chunks, layout);
  if (error != kPicErrNone) {
    return error;
  }
  error = AllocatePicturePixels(out.Pixels, chunks.Header.Width, chunks.Header.Height);
  if (error != kPicErrNone) {
    return error;
  }
  return DecodeRows(chunks, layout, out);
}

} // namespace orvani
