#include "render/clienttabs.h"

#include <gtest/gtest.h>

namespace orvani::render {
namespace {

// The bookkeeping of client tabs, without a browser (no tab is opened in these states).

TEST(TClientTabs, OneStatePerClientAndACapThatClosesTheLeastRecentlyUsedIdleOne) {
  TClientTabs tabs(2, std::chrono::seconds(3600));
  auto a = tabs.Acquire("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(tabs.Acquire("a"), a); // the same client gets its own state again
  tabs.Release(a);
  tabs.Release(a);
  auto b = tabs.Acquire("b");
  tabs.Release(b);
  EXPECT_EQ(tabs.Count(), 2u);
  // A third client: "a" was used longest ago and nobody uses it now, so it makes room.
  auto c = tabs.Acquire("c");
  ASSERT_TRUE(c);
  EXPECT_EQ(tabs.Count(), 2u);
  EXPECT_FALSE(tabs.AcquireExisting("a"));
  // Both tabs in use: a fourth client is refused rather than taking a busy tab.
  auto b2 = tabs.Acquire("b");
  EXPECT_FALSE(tabs.Acquire("d"));
  tabs.Release(b2);
  tabs.Release(c);
}

TEST(TClientTabs, IdleTabsCloseButTabsInUseStay) {
  TClientTabs tabs(4, std::chrono::seconds(0));
  auto idle = tabs.Acquire("idle");
  tabs.Release(idle);
  auto busy = tabs.Acquire("busy");
  tabs.CloseIdle();
  EXPECT_FALSE(tabs.AcquireExisting("idle"));
  auto again = tabs.AcquireExisting("busy");
  EXPECT_EQ(again, busy);
  tabs.Release(again);
  tabs.Release(busy);
}

TEST(TClientTabs, PicturesAndDownloadsAreFoundOnlyWhereTheyBelong) {
  TClientTabs tabs(4, std::chrono::seconds(3600));
  auto a = tabs.Acquire("a");
  auto b = tabs.Acquire("b");
  for (int i = 0; i < 6; ++i) {
    tabs.StorePicture(*a, {"p" + std::to_string(i) + ".png", "image/png", "bytes"});
  }
  EXPECT_TRUE(tabs.Picture("a", "p5.png"));
  EXPECT_FALSE(tabs.Picture("a", "p0.png")); // only the newest few are kept
  EXPECT_FALSE(tabs.Picture("b", "p5.png")); // not another client's
  TDownload download;
  download.Name = "d1";
  tabs.StoreDownload(*b, download);
  EXPECT_TRUE(tabs.Download("d1"));
  EXPECT_FALSE(tabs.Download("d2"));
  tabs.Release(a);
  tabs.Release(b);
}

} // namespace
} // namespace orvani::render
