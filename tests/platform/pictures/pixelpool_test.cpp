// The page-buffer pool: large blocks come back to the next picture of about the same size, small
// ones and oversized ones are not kept, the pool stays within its limits, and a spare block goes
// back to the system once it has waited its lifetime.
#include "platform/pictures/picture.h"
#include "platform/pictures/pixelpool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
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

  // A picture of less than half the block's size gets its own block.
  TPixelBlock small = AcquirePixelBlock(kPooledBlockMin * 2);
  ReturnPixelBlock(second);
  TPixelBlock other = AcquirePixelBlock(page / 3);
  EXPECT_NE(other.Data, second.Data);
  ReturnPixelBlock(small);
  ReturnPixelBlock(other);
}

TEST_F(PixelPoolTest, PoolKeepsAtMostItsLimits) {
  std::vector<TPixelBlock> blocks;
  for (int i = 0; i < 4; ++i) {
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
