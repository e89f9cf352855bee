// IFF ILBM pictures (Amiga interleaved bitmaps): FORM ILBM with BMHD, CMAP, CAMG and BODY, read
// into 32-bit pixels. Reads 1 to 8 bit planes with a colour map (or as grey levels without one),
// Extra-Half-Brite, HAM6 and HAM8, 24-bit deep and 32-bit deep (R, G, B, alpha) pictures,
// uncompressed or ByteRun1, with a mask plane or a transparent colour giving alpha.
#pragma once

#include "platform/pictures/picturecodecs.h"

#include <cstddef>
#include <cstdint>

namespace orvani {

// CAMG display mode bits that change how pixel values are read.
constexpr uint32_t kCamgExtraHalfBrite = 0x80;
constexpr uint32_t kCamgHam = 0x800;

// BMHD masking: an extra bit plane after the picture planes of every row (1 = opaque), or the
// colour index that is transparent. Lasso masking carries no pixel information.
enum TIlbmMasking : uint8_t {
  kIlbmMaskNone = 0,
  kIlbmMaskPlane = 1,
  kIlbmMaskTransparentColor = 2,
  kIlbmMaskLasso = 3,
};

enum TIlbmCompression : uint8_t {
  kIlbmCompressionNone = 0,
  kIlbmCompressionByteRun1 = 1,
};

// Bytes of one plane row: rows are padded to whole 16-bit words.
constexpr size_t IlbmRowBytes(size_t width) {
  return (width + 15) / 16 * 2;
}

// Decodes a whole FORM ILBM file. Returns 0 or a TPictureError number: kPicErrCorrupt for a
// damaged or truncated file (chunk larger than the file, BODY shorter than the BMHD's size, a
// ByteRun1 run past its row, a colour index that the CMAP does not hold), kPicErrTooLarge over the
// pixel limit, kPicErrUnsupported for plane counts, compressions or masking it does not read.
int DecodeIlbm(const uint8_t* data, size_t size, TDecodedPicture& out);

} // namespace orvani
