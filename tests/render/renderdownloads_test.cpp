// The limits of the downloads pages start, without a browser: the download events are fed in as
// Chromium sends them, the files are small stand-ins in a scratch drawer, and the cancellations
// the list asks of the browser are recorded.
#include "render/downloadlist.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratchdir.h"

namespace orvani::render {
namespace {

using namespace std::chrono_literals;
constexpr int64_t kMiB = 1 << 20;

class DownloadLimitsTest : public ::testing::Test {
protected:
  DownloadLimitsTest()
      : list_(scratch_.Path(), Limits(),
              [this](const std::string& guid, const std::vector<std::string>& contexts) {
                cancelled_.emplace_back(guid, contexts);
              }) {
    list_.TabOpened("tab", "context-of-tab");
    list_.TabOpened("other", "context-of-other");
  }
  static TDownloadLimits Limits() {
    TDownloadLimits limits;
    limits.MaxBytes = 8 * kMiB;
    limits.UnaskedBytes = 1 * kMiB;
    limits.MaxTime = 60s;
    limits.KeptPerFrame = 3;
    return limits;
  }
  // A download the frame begins, with its file in the drawer; its opaque name.
  std::string Begin(const std::string& guid, const std::string& frame = "tab") {
    list_.BrowserEvent("Browser.downloadWillBegin", {{"guid", guid},
                                                     {"frameId", frame},
                                                     {"url", "http://site.test/" + guid},
                                                     {"suggestedFilename", guid + ".bin"}});
    scratch_.WriteFile(guid, "partial");
    return list_.NewestOf(frame, 0)->Name;
  }
  void Progress(const std::string& guid, int64_t bytes, const std::string& state = "inProgress") {
    list_.BrowserEvent("Browser.downloadProgress",
                       {{"guid", guid}, {"receivedBytes", bytes}, {"state", state}});
  }
  bool FileThere(const std::string& guid) const { return std::filesystem::exists(scratch_ / guid); }

  test::TScratchDir scratch_;
  std::vector<std::pair<std::string, std::vector<std::string>>> cancelled_;
  TDownloadList list_;
};

TEST_F(DownloadLimitsTest, EachDownloadIsCutAtTheLimitThatHoldsForIt) {
  struct TCase {
    const char* What;
    bool AskedAtStart; // the client's input was under way when it began
    bool AskedLater;   // the client's download manager asked for it
    int64_t Bytes;
    const char* State;
    std::chrono::seconds Later; // Enforce runs this long after the start
    const char* Reason;         // part of the reason it is cut; "" when it is kept
  };
  const TCase cases[] = {
      {"clicked, under the cap", true, false, 7 * kMiB, "inProgress", 0s, ""},
      {"clicked, past the cap", true, false, 9 * kMiB, "inProgress", 0s, "limit of 8 MiB"},
      {"page's own, small", false, false, kMiB / 2, "inProgress", 0s, ""},
      {"page's own, past its bound", false, false, 2 * kMiB, "inProgress", 0s, "without a click"},
      {"page's own, done past its bound", false, false, 2 * kMiB, "completed", 0s,
       "without a click"},
      {"page's own, asked for in time", false, true, 5 * kMiB, "inProgress", 0s, ""},
      {"page's own, asked for, past the cap", false, true, 9 * kMiB, "inProgress", 0s,
       "limit of 8 MiB"},
      {"clicked, too slow", true, false, kMiB, "inProgress", 61s, "longer than"},
      {"clicked, done, later", true, false, kMiB, "completed", 61s, ""},
  };
  int n = 0;
  for (const TCase& c : cases) {
    const std::string guid = "g" + std::to_string(++n);
    list_.TabClosed("tab"); // a fresh tab for each case, so that no older download is dropped
    list_.TabOpened("tab", "context-of-tab");
    list_.AskedUntil("tab",
                     c.AskedAtStart ? TDownloadClock::now() + 1h : TDownloadClock::time_point{});
    const std::string name = Begin(guid);
    if (c.AskedLater) {
      EXPECT_TRUE(list_.Ask(name));
    }
    cancelled_.clear();
    Progress(guid, c.Bytes, c.State);
    list_.Enforce(TDownloadClock::now() + c.Later);
    const TDownload d = *list_.Find(name);
    if (*c.Reason == 0) {
      EXPECT_NE(d.State, "cut") << c.What << ": " << d.CutReason;
      EXPECT_TRUE(FileThere(guid)) << c.What;
      EXPECT_TRUE(cancelled_.empty()) << c.What;
      continue;
    }
    EXPECT_EQ(d.State, "cut") << c.What;
    EXPECT_NE(d.CutReason.find(c.Reason), std::string::npos) << c.What << ": " << d.CutReason;
    EXPECT_FALSE(FileThere(guid)) << c.What;
    if (std::string(c.State) == "inProgress") {
      ASSERT_EQ(cancelled_.size(), 1u) << c.What;
      EXPECT_EQ(cancelled_[0].first, guid);
      EXPECT_EQ(cancelled_[0].second, std::vector<std::string>{"context-of-tab"});
    } else {
      EXPECT_TRUE(cancelled_.empty()) << c.What << ": a complete download needs no cancel";
    }
  }
}

TEST_F(DownloadLimitsTest, ADownloadOfAFrameThatIsNoTabIsCutInEveryContextAndStaysCut) {
  const std::string name = Begin("stray", "subframe");
  EXPECT_EQ(list_.Find(name)->State, "cut");
  ASSERT_EQ(cancelled_.size(), 1u);
  EXPECT_EQ(cancelled_[0].second,
            (std::vector<std::string>{"", "context-of-other", "context-of-tab"}));
  // The browser reports the cancel, after it may have written the file again.
  scratch_.WriteFile("stray", "written late");
  Progress("stray", 10, "canceled");
  EXPECT_EQ(list_.Find(name)->State, "cut");
  EXPECT_FALSE(FileThere("stray"));
}

TEST_F(DownloadLimitsTest, FilesGoWhenServedOrWhenTheirTabClosesAndAFrameKeepsAFew) {
  list_.AskedUntil("tab", TDownloadClock::now() + 1h);
  const std::string served = Begin("served");
  Progress("served", 100, "completed");
  const std::string running = Begin("running");
  const std::string elsewhere = Begin("elsewhere", "other");
  list_.Taken(served);
  EXPECT_FALSE(FileThere("served"));
  EXPECT_FALSE(list_.Find(served));
  EXPECT_FALSE(list_.Ask(served));
  // Two more of the tab: with three kept per frame the oldest ("running") is dropped.
  Begin("third");
  Begin("fourth");
  Begin("fifth");
  EXPECT_FALSE(list_.Find(running));
  EXPECT_FALSE(FileThere("running"));
  cancelled_.clear();
  list_.TabClosed("tab");
  for (const char* guid : {"third", "fourth", "fifth"}) {
    EXPECT_FALSE(FileThere(guid)) << guid;
  }
  EXPECT_EQ(cancelled_.size(), 3u); // each was still in progress
  EXPECT_TRUE(FileThere("elsewhere"));
  EXPECT_EQ(list_.Find(elsewhere)->State, "inProgress");
}

} // namespace
} // namespace orvani::render
