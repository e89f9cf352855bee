// The picture memory shared by all requests: what a picture counts, and taking, waiting for and
// giving back its share.
#include "render/picturebudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace orvani::render {
namespace {

using namespace std::chrono_literals;

// Checks the byte count of a picture and then a 100-byte budget driven through Take, whose outcome
// is its return value. A granted share lives in the TGrant passed in and goes back when that
// object is destroyed or overwritten, so scopes and resets steer these tests. Waiting is tried
// with real threads and short time limits.
TEST(PictureBudgetTest, APictureCountsFourBytesAPixelAndAWholePageItsHeightCap) {
  // A height of 0 is charged at MaxHeight: 1024 x 0 counts 1024 * 32768 * 4 = 134,217,728 bytes.
  const struct {
    int Width, Height, MaxHeight;
    uint64_t Bytes;
  } cases[] = {
      {1024, 768, 32768, 1024ull * 768 * 4},
      {8192, 32768, 32768, 8192ull * 32768 * 4}, // the largest: over a billion bytes
      {1024, 0, 32768, 1024ull * 32768 * 4},
      {0, 100, 32768, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureBytes(c.Width, c.Height, c.MaxHeight), c.Bytes) << c.Width << "x" << c.Height;
  }
}

TEST(PictureBudgetTest, SharesAreTakenAndGivenBackAndALargerOneIsRefusedAtOnce) {
  TPictureBudget budget(100);
  TPictureBudget::TGrant a;
  TPictureBudget::TGrant b;
  EXPECT_EQ(budget.Take(60, 0ms, a), TPictureBudget::TResult::Granted);
  EXPECT_EQ(budget.Take(40, 0ms, b), TPictureBudget::TResult::Granted);
  EXPECT_EQ(budget.InUse(), 100u);
  const auto begun = std::chrono::steady_clock::now();
  TPictureBudget::TGrant c;
  EXPECT_EQ(budget.Take(101, 10s, c), TPictureBudget::TResult::TooLarge);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s); // not waited for
  EXPECT_NE(budget.Refusal(TPictureBudget::TResult::TooLarge).find("smaller"), std::string::npos);
  // 60 + 40 already fill the budget, so even one byte has to wait out its 150 ms.
  EXPECT_EQ(budget.Take(1, 150ms, c), TPictureBudget::TResult::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - begun, 150ms);
  EXPECT_NE(budget.Refusal(TPictureBudget::TResult::TimedOut).find("busy"), std::string::npos);
  b = TPictureBudget::TGrant(); // given back
  EXPECT_EQ(budget.InUse(), 60u);
  {
    // Moving hands the share over without counting it twice; the block's end returns the 60 once.
    TPictureBudget::TGrant moved = std::move(a);
    EXPECT_EQ(budget.InUse(), 60u);
  }
  EXPECT_EQ(budget.InUse(), 0u);
}

TEST(PictureBudgetTest, AWaitingShareIsGrantedWhenAnotherGoesOrEndsWhenItsClientHasGone) {
  TPictureBudget budget(100);
  auto held = std::make_unique<TPictureBudget::TGrant>();
  ASSERT_EQ(budget.Take(80, 0ms, *held), TPictureBudget::TResult::Granted);
  auto waiting = std::async(std::launch::async, [&] {
    TPictureBudget::TGrant grant;
    // 80 + 50 exceeds 100, so this blocks until held is reset. The local grant is returned before
    // get() yields, which lets the next Take have all 100 without waiting.
    return budget.Take(50, 10s, grant);
  });
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
  held.reset();
  EXPECT_EQ(waiting.get(), TPictureBudget::TResult::Granted);

  TPictureBudget::TGrant full;
  ASSERT_EQ(budget.Take(100, 0ms, full), TPictureBudget::TResult::Granted);
  std::atomic<bool> gone = false;
  auto abandoned = std::async(std::launch::async, [&] {
    TPictureBudget::TGrant grant;
    return budget.Take(10, 10s, grant, [&] { return gone.load(); });
  });
  gone = true;
  // Five seconds is below Take's own ten, so being ready here means the callback ended the wait,
  // not the timeout.
  EXPECT_EQ(abandoned.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(abandoned.get(), TPictureBudget::TResult::GaveUp);
}

} // namespace
} // namespace orvani::render
