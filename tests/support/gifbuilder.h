// A GIF writer of our own for decoder tests: its LZW encoder can leave out the first clear code,
// let the table fill up without a clear (a "deferred clear"), use any minimum code size and
// sub-block size, and the stream can be damaged afterwards, which giflib's writer does not allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvani::test {

struct TGifSpec {
  int Width = 1;
  int Height = 1;
  std::vector<uint8_t> Indexes;  // Width x Height colour indexes
  std::vector<uint32_t> Palette; // 0x00RRGGBB entries of the global table (2 to 256)
  int MinCodeSize = 8;
  bool InitialClear = true;
  bool ClearWhenFull = true; // else the table stays full and coding goes on without new entries
  size_t SubBlock = 255;     // payload bytes per data sub-block (1 to 255)
};

// The LZW codes of the indexes (with the end code), widths as the decoder reads them, packed
// least significant bit first: the bytes of the image data before they are cut into sub-blocks.
std::vector<uint8_t> GifLzwBytes(const TGifSpec& spec);
// A whole GIF89a file with one frame covering the screen, the data cut into sub-blocks.
std::vector<uint8_t> BuildGif(const TGifSpec& spec, const std::vector<uint8_t>& lzwBytes);
std::vector<uint8_t> BuildGif(const TGifSpec& spec);
// Offset of the frame's minimum code size byte in a file made by BuildGif.
size_t GifDataOffset(const TGifSpec& spec);

} // namespace orvani::test
