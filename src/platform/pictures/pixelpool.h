// Memory for picture pixels. Page pictures are large (80 MiB for 1280x16384) and a freshly mapped
// block of that size costs tens of milliseconds of page faults on first touch. Large blocks are
// therefore mapped 2 MiB aligned (huge pages asked for only where that measures faster), a fresh
// large block is faulted in by four helper threads while the decoder fills it from the front,
// and blocks handed back are kept in a small pool, so that the next page picture, which usually
// follows soon, decodes into memory already mapped. Any spare block that is large enough serves:
// a page-sized block goes round from page to page whatever their heights, and the part behind a
// smaller picture stays resident while pages follow each other. A spare block that nobody takes
// within a few seconds is unmapped, and the resident tail behind a picture that has been shown
// that long is given back (MADV_DONTNEED), so that a program at rest holds only the picture it
// shows. Unmapping and giving back run on the pool's release thread, never in the caller.
// All functions are thread-safe: pictures are decoded in worker threads and released in the GUI
// thread.
#pragma once

#include <chrono>
#include <cstddef>

namespace orvani {

struct TPixelBlock {
  void* Data = nullptr;
  size_t Bytes = 0; // usable size, at least what was asked for
};

// A block of at least `bytes` bytes (64-byte aligned, contents undefined); Data is null when the
// memory cannot be had. Taken from the pool when a pooled block fits (the smallest that does).
TPixelBlock AcquirePixelBlock(size_t bytes);

// Hands a block back: it is kept for reuse while the pool has room, otherwise freed.
void ReturnPixelBlock(TPixelBlock block);

// Frees every pooled block.
void TrimPixelPool();

// How long a handed-back block waits in the pool before it is freed, and how long a block serves
// one picture before the resident part behind it is given back (default kSpareBlockLifetime).
// The release runs on a thread of the pool that sleeps without a time-out while there is nothing
// to release, so an idle program is never woken by it.
void SetSpareBlockLifetime(std::chrono::milliseconds lifetime);
constexpr std::chrono::milliseconds kSpareBlockLifetime{4000};

// Whether new large blocks ask for transparent huge pages (default: kHugePagesByDefault).
void SetHugePageHint(bool enabled);

// Number and total size of the blocks now pooled, and the number of large blocks mapped since the
// program started (diagnostics: a decoder that refuses a file must not have mapped its pixels).
size_t PooledPixelBlocks();
size_t PooledPixelBytes();
size_t PixelBlocksMapped();
// The resident part of all mapped blocks, pooled or in use, as the pool counts it.
size_t PixelBlocksResidentBytes();

// Blocks of this size and above are mapped (aligned) and pooled; smaller
// ones come from the heap. Blocks of kPageBlockMin and above are page buffers: they serve any
// request that fits, smaller ones only requests below that size.
constexpr size_t kPooledBlockMin = 1u << 20;
constexpr size_t kPageBlockMin = 16u << 20;
// The pool keeps at most this many blocks and this many bytes (a page buffer, and the smaller
// blocks of the file bytes, of short pages and of the part of a page kept on screen).
constexpr size_t kPoolMaxBlocks = 6;
constexpr size_t kPoolMaxBytes = 256u << 20;
// Measured on the development VM (bench/pixelpool_bench.cpp), a fresh 80 MiB block with the
// hint faults in in 23 ms right after another was freed but in 165 ms after a few idle seconds,
// against 31 and 35 ms with 4 KiB pages. Fresh blocks are mapped mostly after idle time (a spare
// block is kept for the pages that follow quickly), so the hint is off; four helper threads that
// fault in a quarter each bring the 35 ms to about 17. (Asking for huge pages and giving them up
// for 4 KiB pages after the first slow one was tried: after idle time one block mixes fast and
// slow huge pages, and turning the hint off while the helpers fault in the block stalls them, so
// that took 25 to 43 ms.)
constexpr bool kHugePagesByDefault = false;

} // namespace orvani
