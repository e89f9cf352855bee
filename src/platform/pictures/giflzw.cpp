// GIF LZW decoding with the output as dictionary. When a code is added to the table, its string
// is the previous code's string plus one pixel, and exactly that sequence stands in the output at
// the place where the previous code's string was written; so a table entry is just an offset
// into the output and a length, and decoding a code is one copy of already mapped pixels.
//
// The code width grows when the next free code reaches the current width's limit, and the table
// stops growing at 4096 entries (later codes keep the 12-bit width), as in giflib.
#include "platform/pictures/giflzw.h"

#include <cstring>
#include <vector>

namespace orvani {
namespace {

constexpr uint32_t kMaxCodes = 4096;
constexpr int kMaxWidth = 12;

struct TEntry {
  uint32_t Offset;
  uint32_t Length;
};

// The sub-blocks' payloads in one piece, with 8 zero bytes behind for the bit reader's wide
// loads. False when the chain does not reach its terminator inside the data.
bool Concatenate(const uint8_t* data, size_t size, std::vector<uint8_t>& stream) {
  size_t total = 0;
  for (size_t pos = 0;;) {
    if (pos >= size) {
      return false;
    }
    const size_t n = data[pos++];
    if (n == 0) {
      break;
    }
    if (n > size - pos) {
      return false;
    }
    total += n;
    pos += n;
  }
  stream.resize(total + 8);
  size_t at = 0;
  for (size_t pos = 0; at < total;) {
    const size_t n = data[pos++];
    std::memcpy(stream.data() + at, data + pos, n);
    at += n;
    pos += n;
  }
  std::memset(stream.data() + total, 0, 8);
  return true;
}

// Copies count pixels forwards; the source may overlap the target from below (the string of the
// code being defined repeats its own start).
inline void CopyPixels(uint32_t* target, const uint32_t* source, size_t count) {
  if (source + count <= target) {
    if (count <= 8) {
      for (size_t i = 0; i < count; ++i) {
        target[i] = source[i];
      }
    } else {
      std::memcpy(target, source, count * sizeof(uint32_t));
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    target[i] = source[i];
  }
}

// Reads codes of the current width from the concatenated stream, least significant bit first,
// refilling a 64-bit buffer with one unaligned load.
class TCodeReader {
public:
  explicit TCodeReader(const std::vector<uint8_t>& stream)
      : bytes_(stream.data()), totalBits_(uint64_t{stream.size() - 8} * 8) {}

  // The next code, or false when the data ends before it.
  bool Next(int width, uint32_t limit, uint32_t& code) {
    if (bitsUsed_ + static_cast<uint64_t>(width) > totalBits_) {
      return false;
    }
    if (bitsHeld_ < width) {
      uint64_t next;
      std::memcpy(&next, bytes_ + bytePos_, 8);
      bitBuffer_ |= next << bitsHeld_;
      const int taken = (63 - bitsHeld_) / 8;
      bytePos_ += static_cast<size_t>(taken);
      bitsHeld_ += taken * 8;
    }
    code = static_cast<uint32_t>(bitBuffer_) & (limit - 1);
    bitBuffer_ >>= width;
    bitsHeld_ -= width;
    bitsUsed_ += static_cast<uint64_t>(width);
    return true;
  }

private:
  const uint8_t* bytes_;
  uint64_t totalBits_;
  uint64_t bitBuffer_ = 0;
  int bitsHeld_ = 0;
  size_t bytePos_ = 0;
  uint64_t bitsUsed_ = 0;
};

} // namespace

bool DecodeGifLzw(const uint8_t* data, size_t size, int minCodeSize, const uint32_t* colours,
                  uint32_t* pixels, size_t pixelCount) {
  // Code sizes below 2 widen after the first code in giflib's counting; leave them to giflib.
  if (minCodeSize < 2 || minCodeSize > 8 || pixelCount > UINT32_MAX) {
    return false;
  }
  std::vector<uint8_t> stream;
  if (!Concatenate(data, size, stream)) {
    return false;
  }
  TCodeReader reader(stream);

  const uint32_t clear = 1u << minCodeSize;
  const uint32_t end = clear + 1;
  TEntry entries[kMaxCodes];
  int width = minCodeSize + 1;
  uint32_t limit = 1u << width;
  uint32_t nextCode = clear + 2;
  bool havePrevious = false;
  TEntry previous{0, 0};

  size_t out = 0;
  while (out < pixelCount) {
    uint32_t code = 0;
    if (!reader.Next(width, limit, code)) {
      return false; // the data ends before the picture: giflib's error
    }

    if (code == clear) {
      width = minCodeSize + 1;
      limit = 1u << width;
      nextCode = clear + 2;
      havePrevious = false;
      continue;
    }
    TEntry current;
    if (code < clear) {
      pixels[out] = colours[code];
      current = {static_cast<uint32_t>(out), 1};
    } else if (code == end) {
      return false; // the end code before the last pixel
    } else if (code < nextCode) {
      current = entries[code];
      CopyPixels(pixels + out, pixels + current.Offset,
                 std::min<size_t>(current.Length, pixelCount - out));
    } else if (code == nextCode && havePrevious) {
      // The code being defined now: the previous string and its own first pixel.
      current = {previous.Offset, previous.Length + 1};
      CopyPixels(pixels + out, pixels + current.Offset,
                 std::min<size_t>(current.Length, pixelCount - out));
    } else {
      return false; // a code that is not defined: giflib has its own answer for that
    }
    if (havePrevious && nextCode < kMaxCodes) {
      entries[nextCode++] = {previous.Offset, previous.Length + 1};
      if (nextCode == limit && width < kMaxWidth) {
        ++width;
        limit <<= 1;
      }
    }
    previous = {static_cast<uint32_t>(out), current.Length};
    havePrevious = true;
    out += current.Length;
  }
  return true;
}

} // namespace orvani
