// The page-buffer pool: large blocks come back to the next picture of about the same size, small
// ones and oversized ones are not kept, the pool stays within its limits, and a spare block goes
// back to the system once it has waited its lifetime.
#include "platform/pictures/picture.h"
#include "platform/pictures/pixelpool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvani {
namespace {

class PixelPoolTest : public ::testing::Test {
protected:
  void SetUp() override { TrimPixelPool(); }
  void TearDown() override {
    TrimPixelPool();
    SetSpareBlockLifetime(kSpareBlockLifetime);
  }
};

// Waits up to two seconds for the pool to hold `count` blocks.
bool PoolReaches(size_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (PooledPixelBlocks() != count) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Bytes of [data, data + bytes) that are resident, from mincore.
size_t ResidentBytes(const void* data, size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((bytes + page - 1) / page);
  if (mincore(const_cast<void*>(data), bytes, pages.data()) != 0) {
    return SIZE_MAX;
  }
  size_t resident = 0;
  for (unsigned char p : pages) {
    resident += (p & 1) * page;
  }
  return resident;
}

// Page buffers of 1280-pixel rows, heights in the order a user might load them.
constexpr size_t kRow = 1280 * 4;
const std::vector<size_t> kMixedHeights = {1024, 4096,  16384, 32768, 4096,
                                           1024, 32768, 16384, 1024};

void Fill(const TPixelBlock& block, size_t bytes, uint32_t seed) {
  auto* words = static_cast<uint32_t*>(block.Data);
  for (size_t i = 0; i < bytes / 4; i += 1024) { // a word on every page
    words[i] = seed + static_cast<uint32_t>(i);
  }
}

bool Holds(const TPixelBlock& block, size_t bytes, uint32_t seed) {
  const auto* words = static_cast<const uint32_t*>(block.Data);
  for (size_t i = 0; i < bytes / 4; i += 1024) {
    if (words[i] != seed + static_cast<uint32_t>(i)) {
      return false;
    }
  }
  return true;
}

TEST_F(PixelPoolTest, PagesOfChangingHeightGetBlocksLargeEnoughAndKeepTheirPixels) {
  // As the window does: the page shown is held while the next one is decoded.
  TPixelBlock shown;
  size_t shownBytes = 0;
  uint32_t seed = 1;
  for (size_t round = 0; round < 2; ++round) {
    for (size_t height : kMixedHeights) {
      const size_t bytes = height * kRow + 4096 * round; // the PNG reader asks for a little more
      const TPixelBlock block = AcquirePixelBlock(bytes);
      ASSERT_NE(block.Data, nullptr);
      ASSERT_GE(block.Bytes, bytes) << "height " << height;
      EXPECT_NE(block.Data, shown.Data);
      Fill(block, bytes, ++seed);
      EXPECT_TRUE(Holds(block, bytes, seed)) << "height " << height;
      if (shown.Data != nullptr) {
        EXPECT_TRUE(Holds(shown, shownBytes, seed - 1)) << "the shown page lost pixels";
        ReturnPixelBlock(shown);
      }
      shown = block;
      shownBytes = bytes;
    }
  }
  ReturnPixelBlock(shown);

  // Released before the next is taken (the shown page kept only in part): once the tallest page
  // has had its block, that block serves every other page-sized height, and nothing more is
  // mapped; short pages have blocks of their own and leave it for the next tall page.
  TrimPixelPool();
  size_t mapped = 0;
  for (size_t round = 0; round < 2; ++round) {
    for (size_t height : kMixedHeights) {
      const TPixelBlock block = AcquirePixelBlock(height * kRow);
      ASSERT_GE(block.Bytes, height * kRow);
      EXPECT_EQ(block.Bytes >= kPageBlockMin, height * kRow >= kPageBlockMin) << height;
      Fill(block, height * kRow, ++seed);
      EXPECT_TRUE(Holds(block, height * kRow, seed));
      ReturnPixelBlock(block);
    }
    if (round == 0) {
      mapped = PixelBlocksMapped();
    }
  }
  EXPECT_EQ(PixelBlocksMapped(), mapped) << "a block was mapped although a pooled one fitted";
}

TEST_F(PixelPoolTest, MemoryBehindASmallerPageIsGivenBackAfterFourIdleSeconds) {
  ASSERT_EQ(kSpareBlockLifetime, std::chrono::seconds(4));
  const size_t tall = 32768 * kRow, small = 4096 * kRow;
  // A tall page, then a shorter one in its block, as when the page shown is kept only in part.
  const TPixelBlock first = AcquirePixelBlock(tall);
  ASSERT_NE(first.Data, nullptr);
  Fill(first, tall, 3);
  ReturnPixelBlock(first);
  const TPixelBlock shown = AcquirePixelBlock(small);
  ASSERT_NE(shown.Data, nullptr);
  Fill(shown, small, 4096);
  ASSERT_GE(shown.Bytes, tall) << "the small page did not get the tall page's block";
  // Right after the load the tail is still resident, for a tall page that may follow.
  EXPECT_GT(ResidentBytes(static_cast<char*>(shown.Data) + small, tall - small), tall / 2);

  const auto start = std::chrono::steady_clock::now();
  while (PixelBlocksResidentBytes() > small + (4u << 20) &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LE(ResidentBytes(static_cast<char*>(shown.Data) + small, tall - small), 4u << 20)
      << "the memory behind the small page was kept";
  EXPECT_GE(waited, std::chrono::milliseconds(3500)) << "given back before the page was idle";
  EXPECT_TRUE(Holds(shown, small, 4096)) << "the page shown lost pixels";
  EXPECT_TRUE(PoolReaches(0)) << "spare blocks were kept";

  // The block serves a tall page again, faulted in afresh.
  ReturnPixelBlock(shown);
  const TPixelBlock again = AcquirePixelBlock(tall);
  EXPECT_EQ(again.Data, shown.Data);
  Fill(again, tall, 7);
  EXPECT_TRUE(Holds(again, tall, 7));
  ReturnPixelBlock(again);
}

TEST_F(PixelPoolTest, HandedBackBlockServesTheNextPictureOfItsSize) {
  const size_t page = size_t{1280} * 1024 * 4;
  TPixelBlock first = AcquirePixelBlock(page);
  ASSERT_NE(first.Data, nullptr);
  EXPECT_GE(first.Bytes, page);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first.Data) % (2u << 20), 0u) << "not 2 MiB aligned";
  std::memset(first.Data, 0x5A, page); // usable over its whole size
  ReturnPixelBlock(first);
  EXPECT_EQ(PooledPixelBlocks(), 1u);

  const size_t mapped = PixelBlocksMapped();
  TPixelBlock second = AcquirePixelBlock(page - 4096);
  EXPECT_EQ(second.Data, first.Data);
  EXPECT_EQ(PixelBlocksMapped(), mapped);
  EXPECT_EQ(PooledPixelBlocks(), 0u);

  ReturnPixelBlock(second);
}

TEST_F(PixelPoolTest, PoolKeepsAtMostItsLimits) {
  std::vector<TPixelBlock> blocks;
  for (size_t i = 0; i < kPoolMaxBlocks + 2; ++i) {
    blocks.push_back(AcquirePixelBlock(size_t{8} << 20));
    ASSERT_NE(blocks.back().Data, nullptr);
  }
  for (const TPixelBlock& b : blocks) {
    ReturnPixelBlock(b);
  }
  EXPECT_EQ(PooledPixelBlocks(), kPoolMaxBlocks);

  TrimPixelPool();
  TPixelBlock huge = AcquirePixelBlock(kPoolMaxBytes + 1);
  ASSERT_NE(huge.Data, nullptr);
  ReturnPixelBlock(huge);
  EXPECT_EQ(PooledPixelBlocks(), 0u) << "a block over the byte limit was kept";

  TPixelBlock little = AcquirePixelBlock(1000);
  ASSERT_NE(little.Data, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(little.Data) % 64, 0u);
  ReturnPixelBlock(little);
  EXPECT_EQ(PooledPixelBlocks(), 0u) << "a small block was pooled";
}

TEST_F(PixelPoolTest, SpareBlockIsFreedAfterItsLifetimeUnlessTakenBefore) {
  const size_t page = size_t{1280} * 1024 * 4;
  SetSpareBlockLifetime(std::chrono::milliseconds(60));
  TPixelBlock block = AcquirePixelBlock(page);
  ASSERT_NE(block.Data, nullptr);
  ReturnPixelBlock(block);
  // Taken again well within its lifetime: the same block, and it lives on with its new owner.
  TPixelBlock again = AcquirePixelBlock(page);
  EXPECT_EQ(again.Data, block.Data);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  std::memset(again.Data, 1, page); // still mapped
  ReturnPixelBlock(again);
  EXPECT_EQ(PooledPixelBlocks(), 1u);
  EXPECT_TRUE(PoolReaches(0)) << "the spare block was kept";
  EXPECT_EQ(PooledPixelBytes(), 0u);

  // A long lifetime keeps the spare for the next picture.
  SetSpareBlockLifetime(std::chrono::seconds(60));
  TPixelBlock kept = AcquirePixelBlock(page);
  ReturnPixelBlock(kept);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(PooledPixelBlocks(), 1u);
}

TEST_F(PixelPoolTest, FreshLargeBlockKeepsWhatIsWrittenWhileItIsFaultedIn) {
  // A block large enough for the helper that faults in its back half while the owner writes.
  const size_t bytes = size_t{48} << 20;
  for (int round = 0; round < 3; ++round) {
    TrimPixelPool();
    TPixelBlock block = AcquirePixelBlock(bytes);
    ASSERT_NE(block.Data, nullptr);
    auto* words = static_cast<uint32_t*>(block.Data);
    const size_t count = bytes / 4;
    for (size_t i = count; i-- > 0;) { // from the back, where the helper works
      words[i] = static_cast<uint32_t>(i * 2654435761u);
    }
    size_t wrong = 0;
    for (size_t i = 0; i < count; ++i) {
      wrong += words[i] != static_cast<uint32_t>(i * 2654435761u);
    }
    EXPECT_EQ(wrong, 0u) << "round " << round;
    ReturnPixelBlock(block);
  }
}

TEST_F(PixelPoolTest, ReleasedPictureReturnsItsPixelsToThePool) {
  TPixelStore store;
  ASSERT_TRUE(store.Allocate(size_t{1280} * 512));
  const uint32_t* data = store.data();
  TPixelStore moved = std::move(store);
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(moved.data(), data);
  EXPECT_EQ(PooledPixelBlocks(), 0u);
  moved.Release();
  EXPECT_EQ(PooledPixelBlocks(), 1u);
  EXPECT_FALSE(TPixelStore().Allocate(SIZE_MAX / 2)) << "an impossible size was granted";
}

} // namespace
} // namespace orvani
