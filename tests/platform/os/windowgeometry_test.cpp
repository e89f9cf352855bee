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
  std::ofstream(path_) << "ORVN 10 20 640 480\n"
                          "HIST -5 -7 300 200\n"
                          "TOOLONG 1 2 3 4\n"
                          "ABC 1 2 3 4\n"
                          "ZERO 1 2 0 4\n"
                          "MORE 1 2 3 4 5\n"
                          "FEW 1 2 3\n"
                          "TEXT a b c d\n"
                          "\n"
                          "DOWN 1 2 30 40"; // no line feed at the end
  const TWindowGeometryStore store = TWindowGeometryStore::Load(path_);
  EXPECT_EQ(store.Size(), 3u);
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
  store.Set("BAD", {0, 0, 10, 10});
  store.Set("NONE", {0, 0, 0, 10});
  store.Save(path_);
  EXPECT_EQ(ReadFile(), "DOWN 0 0 200 100\nORVN 11 21 641 481\n");
  // Nothing is left beside the file.
  const std::string prefix = fs::path(path_).filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
    EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
  }
  const TWindowGeometryStore back = TWindowGeometryStore::Load(path_);
  EXPECT_EQ(back.Get("ORVN"), (TWindowGeometry{11, 21, 641, 481}));
  EXPECT_EQ(back.Size(), 2u);
}

TEST_F(WindowGeometryTest, SaveIntoAMissingDrawerFails) {
  TWindowGeometryStore store;
  store.Set("ORVN", {1, 2, 3, 4});
  EXPECT_THROW(store.Save(dir_.Path() + "/missing/windows.geometry"), std::runtime_error);
}

TEST(WindowIds, FourPrintableCharacters) {
  EXPECT_TRUE(ValidWindowId("ORVN"));
  EXPECT_TRUE(ValidWindowId("w1-_"));
  for (const char* bad : {"", "ORV", "ORVNX", "OR N", "OR\tN"})
    EXPECT_FALSE(ValidWindowId(bad)) << bad;
}

} // namespace
} // namespace orvani
