// The window geometry file: reading, skipping bad lines, writing it whole.
#include "platform/os/windowgeometry.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvani {
namespace {

namespace fs = std::filesystem;

class WindowGeometryTest : public ::testing::Test {
protected:
  void SetUp() override { path_ = dir_.Path() + "/windows.geometry"; }
  // Returns the file's exact text, so that the test can compare order, spacing and line ends; a
  // file that cannot be opened gives an empty string.
  std::string ReadFile() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  test::TScratchDir dir_;
  std::string path_;
};

TEST_F(WindowGeometryTest, MissingFileIsEmpty) {
  EXPECT_EQ(TWindowGeometryStore::Load(path_).Size(), 0u);
}

TEST_F(WindowGeometryTest, ReadsGoodLinesAndSkipsTheRest) {
  // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
  // before Load opens it.
  std::ofstream(path_) << "ORVN 10 20 640 480\n"
                          "HIST -5 -7 300 200\n"
                          "TOOLONG 1 2 3 4\n"
                          "ABC 1 2 3 4\n"
                          "ZERO 1 2 0 4\n"
                          "MORE 1 2 3 4 5\n"
                          "FRAM 5 25 300 200 1 20 1 5\n"
                          "FRAX 5 25 300 200 1 20 1 5 9\n"
                          "FRAT 5 25 300 200 1 20 1 x\n"
                          "FEW 1 2 3\n"
                          "TEXT a b c d\n"
                          "\n"
                          "DOWN 1 2 30 40"; // no line feed at the end
  const TWindowGeometryStore store = TWindowGeometryStore::Load(path_);
  EXPECT_EQ(store.Size(), 4u);
  // A line has either four numbers or eight; the last four fill the inner braces. Nine numbers, or
  // one that does not parse, drop the whole line rather than keep its first four.
  EXPECT_EQ(store.Get("FRAM"), (TWindowGeometry{5, 25, 300, 200, {1, 20, 1, 5}}));
  EXPECT_FALSE(store.Get("FRAX"));
  EXPECT_FALSE(store.Get("FRAT"));
  EXPECT_EQ(store.Get("ORVN"), (TWindowGeometry{10, 20, 640, 480}));
  EXPECT_EQ(store.Get("HIST"), (TWindowGeometry{-5, -7, 300, 200}));
  EXPECT_EQ(store.Get("DOWN"), (TWindowGeometry{1, 2, 30, 40}));
  EXPECT_FALSE(store.Get("ZERO"));
  EXPECT_FALSE(store.Get("MORE"));
}

TEST_F(WindowGeometryTest, SavesEveryWindowAndReadsItBack) {
  TWindowGeometryStore store;
  store.Set("ORVN", {10, 20, 640, 480});
  store.Set("DOWN", {0, 0, 200, 100});
  store.Set("ORVN", {11, 21, 641, 481}); // a window stored twice keeps its last geometry
  store.Set("FRAM", {5, 25, 300, 200, {1, 20, 1, 5}});
  // This entry and the next are dropped without an error: one has an id of three characters, the
  // other a width of 0.
  store.Set("BAD", {0, 0, 10, 10});
  store.Set("NONE", {0, 0, 0, 10});
  store.Save(path_);
  // Lines come out sorted by id, not in the order of the Set calls. The second four numbers are
  // written for FRAM, which was given them, and left out for the others.
  EXPECT_EQ(ReadFile(), "DOWN 0 0 200 100\nFRAM 5 25 300 200 1 20 1 5\nORVN 11 21 641 481\n");
  // Nothing is left beside the file.
  const std::string prefix = fs::path(path_).filename().string() + ".";
  // The prefix ends in a dot, so the geometry file itself does not match, while a sibling such as
  // "windows.geometry.x" would. Searching with rfind from position 0 can match at the start of the
  // name only.
  for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
    EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
  }
  const TWindowGeometryStore back = TWindowGeometryStore::Load(path_);
  EXPECT_EQ(back.Get("ORVN"), (TWindowGeometry{11, 21, 641, 481}));
  EXPECT_EQ(back.Get("FRAM"), (TWindowGeometry{5, 25, 300, 200, {1, 20, 1, 5}}));
  EXPECT_EQ(back.Size(), 3u);
}

TEST_F(WindowGeometryTest, SaveIntoAMissingDrawerFails) {
  TWindowGeometryStore store;
  store.Set("ORVN", {1, 2, 3, 4});
  // Save does not create the parent directory; it reports the failure by throwing.
  EXPECT_THROW(store.Save(dir_.Path() + "/missing/windows.geometry"), std::runtime_error);
}

// Window positions and sizes leave out the frame, so its margins narrow the allowed range. With a
// 1280x1024 screen and margins 1, 20, 1, 5, a 700x500 window may have Left from 1 to 1280 - 1 -
// 700 = 579 and Top from 20 to 1024 - 5 - 500 = 519. The largest size that fits is 1278x999. On
// the offset screen the limits are 1280 + 1920 - 1 - 400 = 2799 and 100 + 20 = 120.
TEST(WindowPlacement, KeepsTheFramedWindowWhollyInsideAnArea) {
  const TScreenArea screen{0, 0, 1280, 1024};
  const TFrameMargins frame{1, 20, 1, 5};
  struct Case {
    TWindowGeometry Window;
    TWindowGeometry Kept;
  };
  const Case cases[] = {
      {{300, 200, 700, 500, {}}, {300, 200, 700, 500, {}}},   // inside: unchanged
      {{300, 10, 700, 500, {}}, {300, 20, 700, 500, {}}},     // title bar above the top
      {{5000, 4000, 700, 500, {}}, {579, 519, 700, 500, {}}}, // past the bottom right
      {{-800, 300, 700, 500, {}}, {1, 300, 700, 500, {}}},    // left of the screen
      {{10, 10, 2000, 1500, {}}, {1, 20, 1278, 999, {}}},     // larger: as large as fits
      {{1, 20, 1278, 999, {}}, {1, 20, 1278, 999, {}}},       // exactly fitting
  };
  for (const Case& c : cases) {
    const TWindowGeometry kept = KeepInside(c.Window, frame, screen);
    EXPECT_EQ(kept, c.Kept) << c.Window.Left << "," << c.Window.Top;
    EXPECT_TRUE(WhollyInside(kept, frame, screen));
    // Ties the two functions together: a window counts as wholly inside exactly when KeepInside
    // leaves it unchanged.
    EXPECT_EQ(WhollyInside(c.Window, frame, screen), kept == c.Window);
  }
  // A second screen to the right, offset: the area's own origin counts.
  EXPECT_EQ(KeepInside({3000, -50, 400, 300}, frame, {1280, 100, 1920, 1080}),
            (TWindowGeometry{2799, 120, 400, 300}));
}

// The title bar is the strip of the top margin's height just above Top. Its full height must be on
// the area, and at least 100 pixels of its width, or the whole width if the window is narrower. At
// Left 1181 the frame starts at 1180, which leaves 1280 - 1180 = 100 pixels; at 1182 only 99
// remain. At Top 19 the strip starts at -1.
TEST(WindowPlacement, AWindowIsReachableWhileItsTitleBarIsOnTheArea) {
  const TScreenArea screen{0, 0, 1280, 1024};
  const TFrameMargins frame{1, 20, 1, 5};
  EXPECT_TRUE(ReachableOn({300, 200, 700, 500}, frame, screen));
  EXPECT_TRUE(ReachableOn({300, 900, 700, 500}, frame, screen));  // hangs off the bottom
  EXPECT_TRUE(ReachableOn({1181, 200, 700, 500}, frame, screen)); // 100 pixels of it on
  EXPECT_FALSE(ReachableOn({1182, 200, 700, 500}, frame, screen));
  EXPECT_TRUE(ReachableOn({300, 20, 700, 500}, frame, screen));
  EXPECT_FALSE(ReachableOn({300, 19, 700, 500}, frame, screen));  // the title bar's top off
  EXPECT_TRUE(ReachableOn({300, 1024, 700, 500}, frame, screen)); // just the title bar on
  EXPECT_FALSE(ReachableOn({300, 1025, 700, 500}, frame, screen));
  EXPECT_FALSE(ReachableOn({5000, 4000, 700, 500}, frame, screen));
  EXPECT_TRUE(ReachableOn({1, 100, 50, 50}, frame, screen)); // narrow: wholly on
  EXPECT_FALSE(ReachableOn({-20, 100, 50, 50}, frame, screen));
}

// The result is an index into the list. At Left 1100 a window 400 wide has 180 columns on the
// first screen and 220 on the second; at 1000 it has 280 and 120. Without overlap the distance
// decides.
TEST(WindowPlacement, NearestAreaIsTheOneOverlappedMostElseTheClosest) {
  const std::vector<TScreenArea> screens = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
  const TFrameMargins none;
  EXPECT_EQ(NearestArea({100, 100, 400, 300}, none, screens), 0u);
  EXPECT_EQ(NearestArea({1100, 100, 400, 300}, none, screens), 1u); // mostly on the second
  EXPECT_EQ(NearestArea({1000, 100, 400, 300}, none, screens), 0u); // mostly on the first
  EXPECT_EQ(NearestArea({5000, 500, 400, 300}, none, screens), 1u); // off both: right of them
  EXPECT_EQ(NearestArea({-3000, 500, 400, 300}, none, screens), 0u);
  EXPECT_EQ(NearestArea({100, -3000, 400, 300}, none, screens), 0u);
}

// The id is the first field of a space-separated line in the file, so a space or tab inside it
// would break the line apart.
TEST(WindowIds, FourPrintableCharacters) {
  EXPECT_TRUE(ValidWindowId("ORVN"));
  EXPECT_TRUE(ValidWindowId("w1-_"));
  for (const char* bad : {"", "ORV", "ORVNX", "OR N", "OR\tN"})
    EXPECT_FALSE(ValidWindowId(bad)) << bad;
}

} // namespace
} // namespace orvani
