// The position lookup thread against the rendering-server double: the request it sends, the
// delivery through the GUI call queue, newest-position-wins, and which answers report nothing.
#include <gtest/gtest.h>

#include "platform/os/guiqueue.h"
#include "protocol/posthread.h"
#include "support/fetchharness.h"
#include "support/wrpserverdouble.h"

namespace orvani {
namespace {

using test::TFetchHarness;
using test::TWrpServerDouble;

// Position lookups run against a server double, and what reaches the callback is recorded here.
// NewPosThread hands over a position and a map path, the double answers the request, and
// OnGotPosition appends to reported while PumpUntil waits. Tests that depend on timing stall the
// double first, so that a lookup is known to be under way before the next position is given.
struct TReported {
  std::string Link;
  TRect Rect;
  bool InGuiThread;
};

class PosLookup : public ::testing::Test {
protected:
  // The client and the double get the same token. The callback asks IsGuiThread at the moment it
  // runs, because asking later from the test body would not show where the delivery took place.
  void SetUp() override {
    TFetchHarness::UseServer(server.BaseUrl(), "tok");
    server.Configure([](auto& c) { c.Token = "tok"; });
    OnGotPosition = [this](const std::string& link, const TRect& rect) {
      reported.push_back({link, rect, IsGuiThread()});
    };
  }
  // The thread is ended before its callback is taken away. Both must happen here, because the
  // callback holds a pointer to the fixture and writes into its members.
  void TearDown() override {
    KillThread();
    OnGotPosition = nullptr;
  }

  // The count is the total since the test began, not the number of new reports. Further reports
  // satisfy it too, so tests that need an exact number check the size themselves.
  bool WaitReported(size_t count) {
    return harness.PumpUntil([&] { return reported.size() >= count; });
  }

  TWrpServerDouble server;
  TFetchHarness harness;
  std::vector<TReported> reported;
};

TEST_F(PosLookup, AsksThePosPathAndDeliversInTheGuiThread) {
  NewPosThread({5, 6}, "/map/3.map");
  ASSERT_TRUE(WaitReported(1));
  EXPECT_EQ(reported[0].Link, "https://link.example/5/6");
  EXPECT_EQ(reported[0].Rect, (TRect{5, 6, 15, 16}));
  EXPECT_TRUE(reported[0].InGuiThread);
  auto lookups = server.RequestsTo("/pos/");
  ASSERT_EQ(lookups.size(), 1u);
  // The name from "/map/3.map" moves under "/pos/", and the position follows as the bare query
  // "5,6".
  EXPECT_EQ(lookups[0].Target, "/pos/3.map?5,6");
  EXPECT_EQ(lookups[0].Method, "GET");
  EXPECT_EQ(lookups[0].Header("User-Agent"), "Orvani 0.7 arm-AROS");
  EXPECT_EQ(lookups[0].Header("Bearer"), "tok");
}

// An oversized answer reports nothing; the next lookup works again.
TEST_F(PosLookup, OversizedAnswerReportsNothing) {
  server.Configure([](auto& c) {
    c.PosAnswerFor["1,1"] = "https://" + std::string(kMaxPosAnswerBytes, 'l') + "\n1,1,5,5";
  });
  testing::internal::CaptureStdout();
  NewPosThread({1, 1}, "/map/1.map");
  // No report will come to wait for, so the request itself is awaited. Without this, the position
  // 3,3 could replace 1,1 before it was ever asked.
  ASSERT_TRUE(server.WaitForRequests(1, "/pos/"));
  NewPosThread({3, 3}, "/map/1.map");
  // The result is kept and asserted after the capture has ended; a failing ASSERT here would leave
  // the test with stdout still captured.
  const bool third = WaitReported(1);
  const std::string console = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(third);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].Link, "https://link.example/3/3");
  EXPECT_NE(console.find("Exception The answer is larger than 262144 bytes"), std::string::npos)
      << console;
}

TEST_F(PosLookup, WithoutAMapPathTheBaseUrlIsAsked) {
  NewPosThread({3, 4}, "");
  ASSERT_TRUE(WaitReported(1));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Target, "/?3,4");
}

TEST_F(PosLookup, TenPositionsDuringOneLookupGiveOneMoreForTheTenth) {
  server.Configure([](auto& c) { c.StallPositions = true; });
  NewPosThread({1, 1}, "/map/1.map");
  // The first lookup must have reached the server before the burst starts, or the burst could
  // replace it and the count of lookups would differ.
  ASSERT_TRUE(harness.PumpUntil([&] { return server.StalledNow() == 1; }));
  for (int i = 1; i <= 10; ++i) {
    NewPosThread({100 + i, 200 + i}, "/map/1.map");
  }
  server.ReleaseStalls();
  ASSERT_TRUE(WaitReported(2));
  // A further position after the burst is looked up next; had the burst left more than one
  // lookup behind, they would come before it.
  NewPosThread({7, 7}, "/map/1.map");
  ASSERT_TRUE(WaitReported(3));
  auto lookups = server.RequestsTo("/pos/");
  ASSERT_EQ(lookups.size(), 3u);
  EXPECT_EQ(lookups[0].Target, "/pos/1.map?1,1");
  // The last round, i = 10, gives 100 + 10 and 200 + 10.
  EXPECT_EQ(lookups[1].Target, "/pos/1.map?110,210");
  EXPECT_EQ(lookups[2].Target, "/pos/1.map?7,7");
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_EQ(reported[1].Link, "https://link.example/110/210");
}

TEST_F(PosLookup, TheMapPathTravelsWithItsPosition) {
  server.Configure([](auto& c) { c.StallPositions = true; });
  NewPosThread({1, 1}, "/map/old.map");
  ASSERT_TRUE(harness.PumpUntil([&] { return server.StalledNow() == 1; }));
  NewPosThread({2, 2}, "/map/new.map");
  server.ReleaseStalls();
  ASSERT_TRUE(WaitReported(2));
  auto lookups = server.RequestsTo("/pos/");
  ASSERT_EQ(lookups.size(), 2u);
  EXPECT_EQ(lookups[1].Target, "/pos/new.map?2,2");
}

TEST_F(PosLookup, AnswersThatReportNothing) {
  const char* silent[] = {
      "https://a.example/\n1,2,3,4\nthird line",
      "\n1,2,3,4",
      "https://a.example/\n1,2,3",
      "https://a.example/\n1,-2,3,4",
      "https://a.example/\n,1,2,3,4",
      "",
  };
  for (const char* answer : silent) {
    // Each silent answer is followed by a good one: if the silent one reported anything, its
    // report would arrive first.
    server.Configure([&](auto& c) {
      // The whole map is assigned, so the answer of the row before is gone.
      c.PosAnswerFor = {{"1,2", answer}, {"3,4", "https://good.example/\n1,2,3,4"}};
    });
    const size_t before = server.RequestsTo("/pos/").size();
    NewPosThread({1, 2}, "/map/1.map");
    // Position 1,2 must have been asked before 3,4 is given, since a newer position replaces a
    // waiting one.
    ASSERT_TRUE(harness.PumpUntil([&] { return server.RequestsTo("/pos/").size() > before; }));
    NewPosThread({3, 4}, "/map/1.map");
    ASSERT_TRUE(WaitReported(reported.size() + 1)) << answer;
    EXPECT_EQ(reported.back().Link, "https://good.example/") << answer;
    EXPECT_EQ(server.RequestsTo("/pos/").size(), before + 2) << answer;
  }
  // One report for each row, from its good answer.
  EXPECT_EQ(reported.size(), std::size(silent));
}

TEST_F(PosLookup, KillThreadEndsAStalledLookup) {
  server.Configure([](auto& c) { c.StallPositions = true; });
  NewPosThread({1, 1}, "/map/1.map");
  ASSERT_TRUE(harness.PumpUntil([&] { return server.StalledNow() == 1; }));
  // The server still holds the answer back at this point, so the thread is ended in the middle of
  // its request.
  KillThread();
  EXPECT_TRUE(reported.empty());
  // A new thread is made by the next lookup.
  server.ReleaseStalls();
  NewPosThread({2, 2}, "/map/1.map");
  ASSERT_TRUE(WaitReported(1));
  EXPECT_EQ(reported[0].Link, "https://link.example/2/2");
}

} // namespace
} // namespace orvani
