// The test GIF writer.
#include "support/gifbuilder.h"

#include <map>
#include <stdexcept>

namespace orvani::test {
namespace {

int TableBits(const TGifSpec& spec) {
  int bits = 1;
  while ((size_t{1} << bits) < spec.Palette.size()) {
    ++bits;
  }
  return bits;
}

void PutLe16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Writes codes LSB first and follows the decoder's table size, so that each code has the width
// the decoder expects.
class TCodeWriter {
public:
  explicit TCodeWriter(int minCodeSize) : min_(minCodeSize) { Reset(); }

  void Emit(uint32_t code) {
    bits_ |= uint64_t{code} << held_;
    held_ += width_;
    while (held_ >= 8) {
      out_.push_back(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      held_ -= 8;
    }
    if (code == (1u << min_)) {
      Reset();
      return;
    }
    if (havePrevious_ && decoderNext_ < 4096) {
      ++decoderNext_;
      if (decoderNext_ == (1u << width_) && width_ < 12) {
        ++width_;
      }
    }
    havePrevious_ = true;
  }

  std::vector<uint8_t> Finish() {
    if (held_ > 0) {
      out_.push_back(static_cast<uint8_t>(bits_));
    }
    return out_;
  }

private:
  void Reset() {
    width_ = min_ + 1;
    decoderNext_ = (1u << min_) + 2;
    havePrevious_ = false;
  }

  int min_;
  int width_ = 0;
  uint32_t decoderNext_ = 0;
  bool havePrevious_ = false;
  uint64_t bits_ = 0;
  int held_ = 0;
  std::vector<uint8_t> out_;
};

} // namespace

std::vector<uint8_t> GifLzwBytes(const TGifSpec& spec) {
  const uint32_t clear = 1u << spec.MinCodeSize;
  TCodeWriter writer(spec.MinCodeSize);
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  uint32_t next = clear + 2;
  if (spec.InitialClear) {
    writer.Emit(clear);
  }
  if (spec.Indexes.empty()) {
    throw std::invalid_argument("a GIF needs pixels");
  }
  uint32_t current = spec.Indexes[0];
  for (size_t i = 1; i < spec.Indexes.size(); ++i) {
    const uint8_t pixel = spec.Indexes[i];
    const auto found = table.find({current, pixel});
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    writer.Emit(current);
    if (next < 4096) {
      table[{current, pixel}] = next++;
    } else if (spec.ClearWhenFull) {
      writer.Emit(clear);
      table.clear();
      next = clear + 2;
    }
    current = pixel;
  }
  writer.Emit(current);
  writer.Emit(clear + 1);
  return writer.Finish();
}

size_t GifDataOffset(const TGifSpec& spec) {
  return 13 + 3 * (size_t{1} << TableBits(spec)) + 10;
}

std::vector<uint8_t> BuildGif(const TGifSpec& spec, const std::vector<uint8_t>& lzwBytes) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(out, spec.Width);
  PutLe16(out, spec.Height);
  const int bits = TableBits(spec);
  out.insert(out.end(), {static_cast<uint8_t>(0xF0 | (bits - 1)), 0, 0});
  for (size_t i = 0; i < (size_t{1} << bits); ++i) {
    const uint32_t c = i < spec.Palette.size() ? spec.Palette[i] : 0;
    out.insert(out.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                           static_cast<uint8_t>(c)});
  }
  out.push_back(0x2C);
  PutLe16(out, 0);
  PutLe16(out, 0);
  PutLe16(out, spec.Width);
  PutLe16(out, spec.Height);
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(spec.MinCodeSize));
  for (size_t at = 0; at < lzwBytes.size(); at += spec.SubBlock) {
    const size_t n = std::min(spec.SubBlock, lzwBytes.size() - at);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), lzwBytes.begin() + static_cast<long>(at),
               lzwBytes.begin() + static_cast<long>(at + n));
  }
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

std::vector<uint8_t> BuildGif(const TGifSpec& spec) {
  return BuildGif(spec, GifLzwBytes(spec));
}

} // namespace orvani::test
