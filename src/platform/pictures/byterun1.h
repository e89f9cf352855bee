// ByteRun1 (PackBits), the run-length coding of IFF ILBM rows: the writer's half (the decoder
// unpacks inside platform/pictures/ilbm.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvani {

// The most bytes PackByteRun1 writes for size input bytes: one control byte for every 128 bytes
// of literals.
constexpr size_t ByteRun1Bound(size_t size) {
  return size + (size + 127) / 128;
}

// Packs size bytes into out (room for ByteRun1Bound(size) bytes) and returns the bytes written.
// Three or more equal bytes become a replicate run, everything else literal runs of up to 128.
size_t PackByteRun1(const uint8_t* data, size_t size, uint8_t* out);

} // namespace orvani
