// ByteRun1 packing: a control byte n then n + 1 literal bytes (n = 0..127), or a control byte
// 1 - n (as a signed byte) then one byte that stands for n copies of it (n = 2..128; we write
// only n >= 3, since a run of two costs as much as two literals and splits the literal run).
#include "platform/pictures/byterun1.h"

#include <cstring>

namespace orvani {

size_t PackByteRun1(const uint8_t* data, size_t size, uint8_t* out) {
  uint8_t* const start = out;
  size_t i = 0;
  while (i < size) {
    size_t run = 1;
    while (i + run < size && run < 128 && data[i + run] == data[i]) {
      ++run;
    }
    if (run >= 3) {
      *out++ = static_cast<uint8_t>(257 - run);
      *out++ = data[i];
      i += run;
      continue;
    }
    // Literals up to the next run of three equal bytes, at most 128 of them.
    const size_t first = i;
    while (i < size && i - first < 128) {
      if (i + 2 < size && data[i] == data[i + 1] && data[i] == data[i + 2]) {
        break;
      }
      ++i;
    }
    *out++ = static_cast<uint8_t>(i - first - 1);
    std::memcpy(out, data + first, i - first);
    out += i - first;
  }
  return static_cast<size_t>(out - start);
}

} // namespace orvani
