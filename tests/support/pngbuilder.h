// A PNG writer of our own for reader tests: every field, the filter of every row, the split of
// the image data into IDAT chunks and damage of any kind can be chosen, which libpng's writer
// does not allow. Checksums are right unless a test breaks them afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvani::test {

struct TPngSpec {
  uint32_t Width = 1;
  uint32_t Height = 1;
  uint8_t BitDepth = 8;
  uint8_t ColourType = 2; // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  // Unfiltered rows, RowBytes() each, top to bottom.
  std::vector<uint8_t> Rows;
  // Filter type of each row, repeated when shorter than the picture (5 and up are invalid).
  std::vector<uint8_t> Filters{0};
  std::vector<uint32_t> Palette; // 0x00RRGGBB entries, written as PLTE when not empty
  std::vector<uint8_t> Trns;     // written as tRNS when not empty
  size_t IdatPiece = 0;          // IDAT chunk size; 0 puts all data into one chunk
  int ZlibLevel = 6;

  size_t Channels() const;
  size_t RowBytes() const;
  // Bytes per complete pixel for filtering (at least 1).
  size_t FilterStep() const;
};

// The filtered, not yet compressed rows (filter byte + row, per row).
std::vector<uint8_t> FilterPngRows(const TPngSpec& spec);
// The zlib stream of bytes (what the IDAT chunks carry).
std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& bytes, int level);

// One chunk with its length and CRC.
std::vector<uint8_t> PngChunk(const std::string& type, const std::vector<uint8_t>& data);
// Signature, IHDR, PLTE, tRNS, the IDAT chunks of `stream` (split by IdatPiece) and IEND.
std::vector<uint8_t> BuildPng(const TPngSpec& spec, const std::vector<uint8_t>& stream);
// The same with the stream made from the TPngSpec's own rows.
std::vector<uint8_t> BuildPng(const TPngSpec& spec);

// Offsets of the chunks of a PNG file (at their length field), in file order, and their types.
struct TPngChunkAt {
  size_t Offset;
  std::string Type;
  uint32_t Length;
};
std::vector<TPngChunkAt> ListPngChunks(const std::vector<uint8_t>& png);

} // namespace orvani::test
