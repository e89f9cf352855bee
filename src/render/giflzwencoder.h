// GIF's LZW coding of a frame's palette indexes, as the code stream of the image data (before it
// is cut into sub-blocks). The dictionary is a direct table from (code, index) to the code of
// that string, one 16-bit entry for each pair, so that each pixel costs one load; the entries
// set since the last clear code are listed, so that a clear empties the table in a few thousand
// stores. The stream starts with a clear code, widens its codes when the next code needs another
// bit (up to 12), and sends a clear code whenever the table is full.
//
// Pages are mostly long runs of one index, and the table's strings of one index repeated are
// kept apart as well, a ladder per index (the codes of c, cc, ccc, ...): a run is matched by
// its length against the ladder instead of pixel by pixel. The codes sent are the same as a
// pixel-by-pixel encoder's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvani::render {

class TGifLzwEncoder {
public:
  // minCodeSize: the frame's minimum code size, 2 to 8; every index must be below 2^minCodeSize.
  explicit TGifLzwEncoder(int minCodeSize);

  // Codes the next pixels; may be called any number of times, a row or a band at a time.
  void Add(const uint8_t* indexes, size_t count);

  // Codes the last string and the end code; the whole code stream, bytes in the order sent.
  std::string Finish();

private:
  void Put(uint32_t code);
  void Clear();
  // Adds the entry (prefix, index) as the next code; sends a clear code when the table is full.
  void AddEntry(uint32_t key);
  // Codes the run of the prefix's index that starts at indexes[i]; the position after it.
  size_t AddRun(const uint8_t* indexes, size_t i, size_t count);

  int minCodeSize_;
  uint32_t clearCode_;
  int width_ = 0;
  uint32_t nextCode_ = 0;
  std::vector<uint16_t> children_;             // (code << minCodeSize) | index -> code, 0 for none
  std::vector<uint32_t> childKeys_;            // the entries of children_ set since the last clear
  std::vector<std::vector<uint16_t>> ladders_; // per index c: the codes of c^1, c^2, ...
  uint32_t prefix_ = 0;                        // the code of the string read but not yet sent
  bool havePrefix_ = false;
  size_t runLength_ = 0; // the prefix is runIndex_ repeated this often; 0: not one index
  uint8_t runIndex_ = 0;
  uint64_t bits_ = 0; // bits not yet written, the first in the low bit
  int bitCount_ = 0;
  std::string out_;
};

} // namespace orvani::render
