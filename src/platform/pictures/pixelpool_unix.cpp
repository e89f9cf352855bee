// Pixel memory on Linux: anonymous mappings aligned to 2 MiB with MADV_HUGEPAGE for large blocks,
// the heap for small ones, and the pool of handed-back large blocks with its release thread,
// which does every munmap and MADV_DONTNEED, so that a page being loaded never waits for one.
#include "platform/pictures/pixelpool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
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
  // Faults in [data + from, data + to) on helper threads. Helpers left from an earlier fault-in
  // of the same block are joined first (they finished long ago: the block went round a page).
  void Start(void* data, size_t from, size_t to) {
    Finish(data);
    const size_t part = RoundUp((to - from) / kPrefaultParts, kHugePage); // page aligned
    std::vector<std::thread> helpers;
    for (size_t at = from; at < to; at += part) {
      char* start = static_cast<char*>(data) + at;
      const size_t length = std::min(part, to - at);
      helpers.emplace_back([start, length] {
        // Without MADV_POPULATE_WRITE (kernels before 5.14) the decoder faults the pages itself.
        madvise(start, length, MADV_POPULATE_WRITE);
      });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    running_.emplace(data, std::move(helpers));
  }

  // Waits for the helpers of a block that is about to be freed or faulted in again.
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

// Faults in what the owner is about to use and is not resident yet, when that is worth helpers.
void PrefaultRange(void* data, size_t from, size_t to) {
  if (to > from && to - from >= kPrefaultMin) {
    Prefaulters().Start(data, from, to);
  }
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
  PrefaultRange(data, 0, size);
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

// What the pool knows of a mapped block, pooled or in use. Resident is the front part that has
// been written or faulted in and not given back since: the rest of a larger block that served a
// smaller picture stays resident while pictures follow each other, and is given back with
// MADV_DONTNEED once the block has served the same picture for a lifetime.
struct TBlockRecord {
  size_t Bytes = 0;
  size_t Resident = 0;
  size_t Used = 0; // what the owner asked for; 0 while pooled
  TClock::time_point Since;
  bool Trimming = false; // the release thread is giving the tail back
};

// Part of a block worth giving back behind `used` bytes.
size_t KeptBytes(size_t used) {
  return RoundUp(used, kHugePage);
}

class TPool {
public:
  // Takes the smallest pooled block that holds `bytes`; the part that was given back is faulted
  // in again by helpers when it is large. Requests below page size (a short page, a file's
  // bytes, the part of a page kept on screen) are served by blocks below page size only, so that
  // they never take the page buffer the next tall page needs.
  TPixelBlock Take(size_t bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto best = spare_.end();
    for (auto it = spare_.begin(); it != spare_.end(); ++it) {
      const size_t size = blocks_.at(*it).Bytes;
      const bool fits = size >= bytes && (bytes >= kPageBlockMin || size < kPageBlockMin);
      if (fits && (best == spare_.end() || size < blocks_.at(*best).Bytes)) {
        best = it;
      }
    }
    if (best == spare_.end()) {
      return {};
    }
    void* data = *best;
    spare_.erase(best);
    TBlockRecord& record = blocks_.at(data);
    // A tail being given back must be gone before the new owner may write there.
    trimmed_.wait(lock, [&record] { return !record.Trimming; });
    const size_t residentBefore = record.Resident;
    record.Used = bytes;
    record.Since = TClock::now();
    record.Resident = std::max(record.Resident, KeptBytes(bytes));
    wake_.notify_one(); // a longer resident tail is due for its release later
    const TPixelBlock block{data, record.Bytes};
    lock.unlock();
    PrefaultRange(data, residentBefore, KeptBytes(bytes));
    return block;
  }

  // Records a freshly mapped block as in use. Pooled blocks of page size that are smaller are
  // freed: the new block serves their pictures too, and holding both would keep two pictures'
  // memory.
  void Adopt(const TPixelBlock& block, size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    TBlockRecord& record = blocks_[block.Data];
    record.Bytes = block.Bytes;
    record.Resident = block.Bytes >= kPrefaultMin ? block.Bytes : KeptBytes(bytes);
    record.Used = bytes;
    record.Since = TClock::now();
    if (block.Bytes >= kPageBlockMin) {
      for (auto it = spare_.begin(); it != spare_.end();) {
        const size_t size = blocks_.at(*it).Bytes;
        if (size >= kPageBlockMin && size < block.Bytes) {
          EvictLocked(*it);
          it = spare_.erase(it);
        } else {
          ++it;
        }
      }
    }
    wake_.notify_one();
  }

  // Keeps the block; the oldest blocks leave while the pool is over its limits. Blocks are
  // unmapped on the release thread, never by the caller.
  void Put(TPixelBlock block) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = blocks_.find(block.Data);
    if (found == blocks_.end()) {
      // Not known (cannot happen for blocks of this pool): freed, as before the pool existed.
      doomed_.push_back(block);
    } else if (block.Bytes > kPoolMaxBytes) {
      EvictLocked(block.Data);
    } else {
      found->second.Used = 0;
      found->second.Since = TClock::now();
      spare_.push_back(block.Data);
      while (spare_.size() > kPoolMaxBlocks || SpareBytesLocked() > kPoolMaxBytes) {
        EvictLocked(spare_.front());
        spare_.pop_front();
      }
    }
    StartReleaserLocked();
    wake_.notify_one();
  }

  // Frees every pooled block, and every block waiting to be freed, in the calling thread.
  void Trim() {
    std::vector<TPixelBlock> all;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      for (void* data : spare_) {
        trimmed_.wait(lock, [&] { return !blocks_.at(data).Trimming; });
        all.push_back({data, blocks_.at(data).Bytes});
        blocks_.erase(data);
      }
      spare_.clear();
      all.insert(all.end(), doomed_.begin(), doomed_.end());
      doomed_.clear();
    }
    for (const TPixelBlock& b : all) {
      FreeBlock(b);
    }
  }

  void SetLifetime(std::chrono::milliseconds lifetime) {
    std::lock_guard<std::mutex> lock(mutex_);
    lifetime_ = lifetime;
    wake_.notify_one();
  }

  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return spare_.size();
  }

  size_t Total() {
    std::lock_guard<std::mutex> lock(mutex_);
    return SpareBytesLocked();
  }

  size_t Resident() {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t total = 0;
    for (const auto& [data, record] : blocks_) {
      total += record.Resident;
    }
    return total;
  }

private:
  size_t SpareBytesLocked() const {
    size_t total = 0;
    for (void* data : spare_) {
      total += blocks_.at(data).Bytes;
    }
    return total;
  }

  // Hands a block to the release thread; the caller takes it off the spare list.
  void EvictLocked(void* data) {
    doomed_.push_back({data, blocks_.at(data).Bytes});
    blocks_.erase(data);
  }

  void StartReleaserLocked() {
    if (!releaserStarted_) {
      releaserStarted_ = true;
      // Detached: the pool lives until the process ends, and so does this thread.
      std::thread([this] { ReleaseLoop(); }).detach();
    }
  }

  // A block in use whose resident tail is due to be given back, or null; `next` becomes the
  // earliest time one will be.
  void* TailDueLocked(TClock::time_point now, std::optional<TClock::time_point>& next) {
    for (auto& [data, record] : blocks_) {
      if (record.Used == 0 || record.Trimming || record.Resident <= KeptBytes(record.Used)) {
        continue;
      }
      const TClock::time_point due = record.Since + lifetime_;
      if (due <= now) {
        return data;
      }
      next = next ? std::min(*next, due) : due;
    }
    return nullptr;
  }

  // Gives back the tail of an in-use block; the lock is released meanwhile.
  void GiveBackTail(std::unique_lock<std::mutex>& lock, void* data) {
    TBlockRecord& record = blocks_.at(data);
    const size_t keep = KeptBytes(record.Used);
    const size_t resident = record.Resident;
    record.Trimming = true;
    lock.unlock();
    madvise(static_cast<char*>(data) + keep, resident - keep, MADV_DONTNEED);
    lock.lock();
    TBlockRecord& after = blocks_.at(data); // an in-use or pooled block is never erased
    after.Trimming = false;
    after.Resident = std::max(keep, after.Used == 0 ? keep : KeptBytes(after.Used));
    trimmed_.notify_all();
  }

  // The release thread: unmaps evicted blocks, frees spare blocks that have waited their
  // lifetime, and gives back the resident tails of blocks that have served one picture for a
  // lifetime. Sleeps without a time-out while there is nothing of that, and otherwise until the
  // earliest is due.
  void ReleaseLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (!doomed_.empty()) {
        std::vector<TPixelBlock> doomed;
        doomed.swap(doomed_);
        lock.unlock();
        for (const TPixelBlock& b : doomed) {
          FreeBlock(b);
        }
        lock.lock();
        continue;
      }
      const TClock::time_point now = TClock::now();
      std::optional<TClock::time_point> next;
      if (!spare_.empty()) {
        void* oldest = spare_.front();
        const TBlockRecord& record = blocks_.at(oldest);
        if (!record.Trimming && record.Since + lifetime_ <= now) {
          EvictLocked(oldest);
          spare_.pop_front();
          continue;
        }
        next = record.Since + lifetime_;
      }
      if (void* due = TailDueLocked(now, next)) {
        GiveBackTail(lock, due);
        continue;
      }
      if (next) {
        wake_.wait_until(lock, *next);
      } else {
        wake_.wait(lock);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable trimmed_;
  std::map<void*, TBlockRecord> blocks_; // every mapped block, pooled or in use
  std::deque<void*> spare_;              // pooled blocks, oldest first
  std::vector<TPixelBlock> doomed_;      // evicted, to be unmapped by the release thread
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
  const TPixelBlock fresh = MapBlock(bytes);
  if (fresh.Data != nullptr) {
    Pool().Adopt(fresh, bytes);
  }
  return fresh;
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

size_t PixelBlocksResidentBytes() {
  return Pool().Resident();
}

size_t PixelBlocksMapped() {
  return blocksMapped.load(std::memory_order_relaxed);
}

} // namespace orvani
