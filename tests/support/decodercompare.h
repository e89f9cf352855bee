// One picture decoder against another on the same file, as the program's own readers are tested
// against the library each stands in for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pictures/picturecodecs.h"

namespace orvani::test {

using TPictureDecoder = int (*)(const uint8_t* data, size_t size, TDecodedPicture& out);

// What a decoder made of a file: its error code and, without an error, the picture.
struct TDecodeOutcome {
  int Error = 0;
  int Width = 0, Height = 0;
  bool HasAlpha = false;
  std::vector<uint32_t> Pixels;
};
TDecodeOutcome DecodeWith(TPictureDecoder decode, const std::vector<uint8_t>& file);

// Same verdict, and on success the same size, alpha flag and pixels (the first differing pixel
// is named).
void ExpectSameDecoding(TPictureDecoder ours, TPictureDecoder reference,
                        const std::vector<uint8_t>& file);

} // namespace orvani::test
