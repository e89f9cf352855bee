// Pixel memory on Linux: anonymous mappings aligned to 2 MiB with MADV_HUGEPAGE for large blocks,
// the heap for small ones, and the pool of handed-back large blocks with its release thread.
#include "platform/pictures/pixelpool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace orvani {
namespace {

constexpr size_t kHugePage = 2u << 20;
constexpr size_t kHeapAlign = 64;

std::atomic<size_t> blocksMapped{0};
std::atomic<bool> hugePageHint{kHugePagesByDefault};

using TClock = std::chrono::steady_clock;

size_t RoundUp(size_t value, size_t step) {
  return (value + step - 1) / step * step;
}

bool IsMapped(size_t blockBytes) {
  return blockBytes >= kPooledBlockMin;
}

// Fresh blocks this large are faulted in by helper threads, a part each, while the decoder writes
// from the front (MADV_POPULATE_WRITE changes no contents, so it may run while the decoder
// writes). The 4 KiB page faults of an 80 MiB block take about 35 ms on one thread; four helpers
// bring that to about 15.
constexpr size_t kPrefaultMin = 16u << 20;
constexpr size_t kPrefaultParts = 4;

class TPrefaulters {
public:
  void Start(void* data, size_t size) {
    const size_t part = RoundUp(size / kPrefaultParts, kHugePage); // page aligned
    std::vector<std::thread> helpers;
    for (size_t from = 0; from < size; from += part) {
      char* start = static_cast<char*>(data) + from;
      const size_t length = std::min(part, size - from);
      helpers.emplace_back([start, length] {
        // Without MADV_POPULATE_WRITE (kernels before 5.14) the decoder faults the pages itself.
        madvise(start, length, MADV_POPULATE_WRITE);
      });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    running_.emplace(data, std::move(helpers));
  }

  // Waits for the helpers of a block that is about to be freed.
  void Finish(void* data) {
    std::vector<std::thread> helpers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = running_.find(data);
      if (it == running_.end()) {
        return;
      }
      helpers = std::move(it->second);
      running_.erase(it);
    }
    for (std::thread& helper : helpers) {
      helper.join();
    }
  }

private:
  std::mutex mutex_;
  std::map<void*, std::vector<std::thread>> running_;
};

// Never destroyed, like the pool.
TPrefaulters& Prefaulters() {
  static TPrefaulters* prefaulters = new TPrefaulters;
  return *prefaulters;
}

TPixelBlock MapBlock(size_t bytes) {
  if (bytes > SIZE_MAX - 2 * kHugePage) {
    return {};
  }
  const size_t size = RoundUp(bytes, kHugePage);
  // Map one huge page more than needed and cut the unaligned head and tail away, so that the
  // block starts on a huge-page boundary and the kernel can back it with huge pages.
  const size_t mapped = size + kHugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    return {};
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  const size_t head = aligned - start;
  const size_t tail = mapped - head - size;
  if (head > 0) {
    munmap(raw, head);
  }
  if (tail > 0) {
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  }
  void* data = reinterpret_cast<void*>(aligned);
  if (hugePageHint.load(std::memory_order_relaxed)) {
    madvise(data, size, MADV_HUGEPAGE); // a hint: without huge pages the block still works
  }
  if (size >= kPrefaultMin) {
    Prefaulters().Start(data, size);
  }
  blocksMapped.fetch_add(1, std::memory_order_relaxed);
  return {data, size};
}

void FreeBlock(const TPixelBlock& block) {
  if (block.Data == nullptr) {
    return;
  }
  if (IsMapped(block.Bytes)) {
    Prefaulters().Finish(block.Data);
    munmap(block.Data, block.Bytes);
  } else {
    std::free(block.Data);
  }
}

struct TPooledBlock {
  TPixelBlock Block;
  TClock::time_point Returned;
};

class TPool {
public:
  // Takes the smallest pooled block that holds `bytes` and is not more than twice as large, so
  // that a small picture does not occupy a page-sized block.
  TPixelBlock Take(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto best = blocks_.end();
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
      if (it->Block.Bytes >= bytes && it->Block.Bytes / 2 <= bytes &&
          (best == blocks_.end() || it->Block.Bytes < best->Block.Bytes)) {
        best = it;
      }
    }
    if (best == blocks_.end()) {
      return {};
    }
    TPixelBlock block = best->Block;
    blocks_.erase(best);
    total_ -= block.Bytes;
    return block;
  }

  // Keeps the block; the oldest blocks are freed while the pool is over its limits.
  void Put(TPixelBlock block) {
    std::vector<TPixelBlock> evicted;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (block.Bytes > kPoolMaxBytes) {
        evicted.push_back(block);
      } else {
        blocks_.push_back({block, TClock::now()});
        total_ += block.Bytes;
        while (blocks_.size() > kPoolMaxBlocks || total_ > kPoolMaxBytes) {
          evicted.push_back(blocks_.front().Block);
          total_ -= blocks_.front().Block.Bytes;
          blocks_.pop_front();
        }
        StartReleaserLocked();
        wake_.notify_one();
      }
    }
    for (const TPixelBlock& b : evicted) {
      FreeBlock(b);
    }
  }

  void Trim() {
    std::deque<TPooledBlock> all;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      all.swap(blocks_);
      total_ = 0;
    }
    for (const TPooledBlock& b : all) {
      FreeBlock(b.Block);
    }
  }

  void SetLifetime(std::chrono::milliseconds lifetime) {
    std::lock_guard<std::mutex> lock(mutex_);
    lifetime_ = lifetime;
    wake_.notify_one();
  }

  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
  }

  size_t Total() {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
  }

private:
  void StartReleaserLocked() {
    if (!releaserStarted_) {
      releaserStarted_ = true;
      // Detached: the pool lives until the process ends, and so does this thread.
      std::thread([this] { ReleaseSpareBlocks(); }).detach();
    }
  }

  // Frees blocks that have waited their lifetime. Sleeps without a time-out while the pool is
  // empty, and otherwise until the oldest block's time is up.
  void ReleaseSpareBlocks() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (blocks_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const TClock::time_point due = blocks_.front().Returned + lifetime_;
      if (TClock::now() < due) {
        wake_.wait_until(lock, due);
        continue;
      }
      const TPixelBlock block = blocks_.front().Block;
      blocks_.pop_front();
      total_ -= block.Bytes;
      lock.unlock();
      FreeBlock(block);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<TPooledBlock> blocks_; // oldest first
  size_t total_ = 0;
  std::chrono::milliseconds lifetime_ = kSpareBlockLifetime;
  bool releaserStarted_ = false;
};

// Never destroyed: pictures may be released by static destructors after this unit's own.
TPool& Pool() {
  static TPool* pool = new TPool;
  return *pool;
}

} // namespace

TPixelBlock AcquirePixelBlock(size_t bytes) {
  if (bytes == 0) {
    bytes = 1;
  }
  if (bytes > SIZE_MAX - kHeapAlign) {
    return {};
  }
  const size_t heapSize = RoundUp(bytes, kHeapAlign);
  if (!IsMapped(heapSize)) {
    void* data = std::aligned_alloc(kHeapAlign, heapSize);
    if (data == nullptr) {
      return {};
    }
    return {data, heapSize};
  }
  TPixelBlock pooled = Pool().Take(bytes);
  if (pooled.Data != nullptr) {
    return pooled;
  }
  return MapBlock(bytes);
}

void ReturnPixelBlock(TPixelBlock block) {
  if (block.Data == nullptr) {
    return;
  }
  if (IsMapped(block.Bytes)) {
    Pool().Put(block);
  } else {
    FreeBlock(block);
  }
}

void TrimPixelPool() {
  Pool().Trim();
}

void SetSpareBlockLifetime(std::chrono::milliseconds lifetime) {
  Pool().SetLifetime(lifetime);
}

void SetHugePageHint(bool enabled) {
  hugePageHint.store(enabled, std::memory_order_relaxed);
}

size_t PooledPixelBlocks() {
  return Pool().Count();
}

size_t PooledPixelBytes() {
  return Pool().Total();
}

size_t PixelBlocksMapped() {
  return blocksMapped.load(std::memory_order_relaxed);
}

} // namespace orvani
