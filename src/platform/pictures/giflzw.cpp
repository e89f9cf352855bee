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
  const uint64_t totalBits = uint64_t{stream.size() - 8} * 8;
  const uint8_t* bytes = stream.data();

  const uint32_t clear = 1u << minCodeSize;
  const uint32_t end = clear + 1;
  TEntry entries[kMaxCodes];
  int width = minCodeSize + 1;
  uint32_t limit = 1u << width;
  uint32_t nextCode = clear + 2;
  bool havePrevious = false;
  TEntry previous{0, 0};

  uint64_t bitBuffer = 0;
  int bitsHeld = 0;
  size_t bytePos = 0;
  uint64_t bitsUsed = 0;
  size_t out = 0;
  while (out < pixelCount) {
    if (bitsUsed + static_cast<uint64_t>(width) > totalBits) {
      return false; // the data ends before the picture: giflib's error
    }
    if (bitsHeld < width) {
      uint64_t next;
      std::memcpy(&next, bytes + bytePos, 8);
      bitBuffer |= next << bitsHeld;
      const int taken = (63 - bitsHeld) / 8;
      bytePos += static_cast<size_t>(taken);
      bitsHeld += taken * 8;
    }
    const uint32_t code = static_cast<uint32_t>(bitBuffer) & (limit - 1);
    bitBuffer >>= width;
    bitsHeld -= width;
    bitsUsed += static_cast<uint64_t>(width);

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
