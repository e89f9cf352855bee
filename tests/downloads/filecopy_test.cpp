// Copying a file whole: the copy, a replaced older file, and failures that leave the target as
// it was.
#include "downloads/filecopy.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "support/scratchdir.h"
#include "support/wholefile.h"

namespace orvani {
namespace {

// Copies files inside a scratch directory of its own for each test and compares source, target and
// error text afterwards. One test covers success, the other two cover failures, where the older
// target must survive and no partial file may remain beside it. The error text is written on
// failure only, and it names the file that caused it.
class FileCopyTest : public ::testing::Test {
protected:
  test::TScratchDir dir;
};

TEST_F(FileCopyTest, CopiesEveryByteAndReplacesAnOlderFile) {
  std::string picture;
  for (int i = 0; i < 300000; ++i) {
    // Since 7 is odd, i * 7 runs through all 256 byte values, zero and line ends included, so a
    // copy in text mode or one that stops at a zero byte would show.
    picture += static_cast<char>(i * 7);
  }
  dir.WriteFile("page.png", picture);
  // Longer than the 300000 new bytes, so writing over it without cutting it would leave an old
  // tail.
  dir.WriteFile("saved.png",
                "an older, longer file that must go entirely" + std::string(400000, 'o'));
  std::string error = "untouched";
  EXPECT_TRUE(FileCopy(dir / "page.png", dir / "saved.png", &error));
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(test::ReadWholeFile(dir / "saved.png"), picture);

  dir.WriteFile("empty", "");
  EXPECT_TRUE(FileCopy(dir / "empty", dir / "copy"));
  EXPECT_EQ(test::ReadWholeFile(dir / "copy"), "");
}

TEST_F(FileCopyTest, MissingSourceFailsAndLeavesTheTarget) {
  dir.WriteFile("saved.png", "older");
  std::string error;
  EXPECT_FALSE(FileCopy(dir / "gone.png", dir / "saved.png", &error));
  EXPECT_NE(error.find("gone.png"), std::string::npos) << error;
  EXPECT_EQ(test::ReadWholeFile(dir / "saved.png"), "older");
}

TEST_F(FileCopyTest, UnwritableTargetFailsWithoutAPartialFile) {
  dir.WriteFile("page.png", "picture");
  std::string error;
  EXPECT_FALSE(FileCopy(dir / "page.png", dir / "no/such/drawer/x.png", &error));
  EXPECT_NE(error.find("x.png"), std::string::npos) << error;

  // A target that cannot be replaced (a drawer of that name): the failure leaves nothing behind
  // beside it.
  std::filesystem::create_directory(dir / "saved.png");
  // The file inside keeps the drawer from being removed as an empty one to make room for the copy.
  dir.WriteFile("saved.png/inside", "older");
  EXPECT_FALSE(FileCopy(dir / "page.png", dir / "saved.png", &error));
  EXPECT_EQ(test::ReadWholeFile(dir / "saved.png/inside"), "older");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"page.png", "saved.png"}));
}

} // namespace
} // namespace orvani
