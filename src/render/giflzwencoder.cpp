// The LZW encoder. Its code widths follow the decoder's, which adds each table entry one code
// later than the encoder: a code is sent with the width that the codes added so far need, and the
// width grows once the code just added is 2^width.
#include "render/giflzwencoder.h"

#include <cstring>
#include <stdexcept>

namespace orvani::render {
namespace {

constexpr uint32_t kTableSize = 4096;
constexpr int kMaxWidth = 12;

// The end of the run of indexes[i]'s value that starts at i, at most count; eight at a time.
size_t RunEnd(const uint8_t* indexes, size_t i, size_t count) {
  const uint64_t repeated = uint64_t{indexes[i]} * 0x0101010101010101ull;
  while (i + 8 <= count) {
    uint64_t word;
    std::memcpy(&word, indexes + i, 8);
    const uint64_t differ = word ^ repeated;
    if (differ != 0) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      return i + static_cast<size_t>(__builtin_clzll(differ) / 8);
#else
      return i + static_cast<size_t>(__builtin_ctzll(differ) / 8);
#endif
    }
    i += 8;
  }
  while (i < count && indexes[i] == static_cast<uint8_t>(repeated)) {
    ++i;
  }
  return i;
}

} // namespace

TGifLzwEncoder::TGifLzwEncoder(int minCodeSize)
    : minCodeSize_(minCodeSize), clearCode_(1u << minCodeSize), width_(minCodeSize + 1) {
  if (minCodeSize < 2 || minCodeSize > 8) {
    throw std::invalid_argument("GIF minimum code size must be 2 to 8");
  }
  children_.assign(size_t{kTableSize} << minCodeSize, 0);
  childKeys_.reserve(kTableSize);
  ladders_.resize(clearCode_);
  Clear();
}

void TGifLzwEncoder::Put(uint32_t code) {
  bits_ |= uint64_t{code} << bitCount_;
  bitCount_ += width_;
  if (bitCount_ >= 32) {
    const char bytes[4] = {static_cast<char>(bits_), static_cast<char>(bits_ >> 8),
                           static_cast<char>(bits_ >> 16), static_cast<char>(bits_ >> 24)};
    out_.append(bytes, 4);
    bits_ >>= 32;
    bitCount_ -= 32;
  }
}

void TGifLzwEncoder::Clear() {
  Put(clearCode_);
  for (const uint32_t key : childKeys_) {
    children_[key] = 0;
  }
  childKeys_.clear();
  for (uint32_t c = 0; c < clearCode_; ++c) {
    ladders_[c].assign(1, static_cast<uint16_t>(c));
  }
  width_ = minCodeSize_ + 1;
  nextCode_ = clearCode_ + 2;
}

void TGifLzwEncoder::AddEntry(uint32_t key) {
  const uint32_t added = nextCode_++;
  children_[key] = static_cast<uint16_t>(added);
  childKeys_.push_back(key);
  if (added == (1u << width_) && width_ < kMaxWidth) {
    ++width_;
  }
  if (nextCode_ == kTableSize) {
    Clear();
  }
}

// The prefix is c^k and the run holds `left` more c. The longest match is c^m for the ladder's
// top m, or the whole run if the ladder reaches that far; past the top, c^m is sent, c^(m+1)
// becomes the next code (and the ladder's new top), and the match starts again at one c.
size_t TGifLzwEncoder::AddRun(const uint8_t* indexes, size_t i, size_t count) {
  const uint8_t c = runIndex_;
  const size_t end = RunEnd(indexes, i, count);
  size_t left = end - i;
  size_t k = runLength_;
  while (left > 0) {
    std::vector<uint16_t>& ladder = ladders_[c];
    const size_t top = ladder.size();
    if (k + left <= top) {
      k += left;
      break;
    }
    left -= top - k + 1; // up to the top, and the c that starts the next match
    const uint16_t sent = ladder.back();
    Put(sent);
    ladder.push_back(static_cast<uint16_t>(nextCode_));
    AddEntry(uint32_t{sent} << minCodeSize_ | c); // may clear the table and the ladders
    k = 1;
  }
  runLength_ = k;
  prefix_ = ladders_[c][k - 1];
  return end;
}
void TGifLzwEncoder::Add(const uint8_t* indexes, size_t count) {
  size_t i = 0;
  if (!havePrefix_ && count > 0) {
    prefix_ = indexes[0];
    havePrefix_ = true;
    runIndex_ = indexes[0];
    runLength_ = 1;
    i = 1;
  }
  const int shift = minCodeSize_;
  while (i < count) {
    const uint8_t index = indexes[i];
    if (runLength_ > 0 && index == runIndex_) {
      i = AddRun(indexes, i, count);
      continue;
    }
    const uint32_t key = prefix_ << shift | index;
    const uint16_t child = children_[key];
    ++i;
    if (child != 0) {
      prefix_ = child;
      runLength_ = 0;
      continue;
    }
    Put(prefix_);
    AddEntry(key);
    prefix_ = index;
    runIndex_ = index;
    runLength_ = 1;
  }
}

std::string TGifLzwEncoder::Finish() {
  if (havePrefix_) {
    Put(prefix_);
    havePrefix_ = false;
  }
  Put(clearCode_ + 1);
  for (; bitCount_ > 0; bitCount_ -= 8) {
    out_.push_back(static_cast<char>(bits_));
    bits_ >>= 8;
  }
  bitCount_ = 0;
  return std::move(out_);
}

} // namespace orvani::render
