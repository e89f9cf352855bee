// Memory for picture pixels. Page pictures are large (80 MiB for 1280x16384) and a freshly mapped
// block of that size costs tens of milliseconds of page faults on first touch. Large blocks are
// therefore mapped 2 MiB aligned with transparent huge pages requested, and blocks handed back
// are kept in a small pool, so that the next page picture decodes into memory already mapped.
// All functions are thread-safe: pictures are decoded in worker threads and released in the GUI
// thread.
#pragma once

#include <cstddef>

namespace orvani {

struct TPixelBlock {
  void* Data = nullptr;
  size_t Bytes = 0; // usable size, at least what was asked for
};

// A block of at least `bytes` bytes (64-byte aligned, contents undefined); Data is null when the
// memory cannot be had. Taken from the pool when a pooled block fits.
TPixelBlock AcquirePixelBlock(size_t bytes);

// Hands a block back: it is kept for reuse while the pool has room, otherwise freed.
void ReturnPixelBlock(TPixelBlock block);

// Frees every pooled block.
void TrimPixelPool();

// Number and total size of the blocks now pooled, and the number of large blocks mapped since the
// program started (diagnostics: a decoder that refuses a file must not have mapped its pixels).
size_t PooledPixelBlocks();
size_t PooledPixelBytes();
size_t PixelBlocksMapped();

// Blocks of this size and above are mapped (aligned, huge pages asked for) and pooled; smaller
// ones come from the heap.
constexpr size_t kPooledBlockMin = 1u << 20;
// The pool keeps at most this many blocks and this many bytes.
constexpr size_t kPoolMaxBlocks = 2;
constexpr size_t kPoolMaxBytes = 256u << 20;

} // namespace orvani
