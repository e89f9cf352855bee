// Replacing a file as a whole: contents, access rights, and what a failure leaves behind.
#include "platform/os/atomicfile.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace orvani {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

size_t EntriesIn(const std::string& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ReplaceFileContents, NewFileGetsTheGivenRightsLessTheUmask) {
  test::TScratchDir dir;
  const mode_t old = ::umask(022);
  EXPECT_EQ(ReplaceFileContents(dir / "a", "one\n", 0666), 0);
  EXPECT_EQ(ReplaceFileContents(dir / "b", "two\n"), 0);
  ::umask(old);
  EXPECT_EQ(test::ReadWholeFile(dir / "a"), "one\n");
  EXPECT_EQ(ModeOf(dir / "a"), 0644u);
  EXPECT_EQ(ModeOf(dir / "b"), 0600u) << "the program's files are private by default";
  EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

// A file others could read (made so by an older version, or by hand) is closed to them when it is
// rewritten; narrower rights stay.
TEST(ReplaceFileContents, ReplacedFileKeepsNoMoreThanItsOwnersRightsAndGetsANewInode) {
  test::TScratchDir dir;
  const std::string path = dir / "settings";
  test::WriteWholeFile(path, "old contents\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  EXPECT_EQ(ReplaceFileContents(path, "new\n", 0600), 0);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino); // renamed over, not rewritten in place
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(test::ReadWholeFile(path), "new\n");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
  ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
  EXPECT_EQ(ReplaceFileContents(path, "newer\n"), 0);
  EXPECT_EQ(ModeOf(path), 0400u);
}

TEST(ReplaceFileContents, FailureGivesTheErrorAndLeavesNothingBehind) {
  test::TScratchDir dir;
  // A missing drawer: no temporary file can be made.
  EXPECT_EQ(ReplaceFileContents(dir / "missing/file", "x"), ENOENT);
  // A directory in the way: the rename fails after the temporary file was written.
  fs::create_directory(dir / "taken");
  test::WriteWholeFile(dir / "taken/inside", "kept");
  EXPECT_NE(ReplaceFileContents(dir / "taken", "x"), 0);
  EXPECT_EQ(test::ReadWholeFile(dir / "taken/inside"), "kept");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(ReplaceFileContents, ALinkStaysALinkAndItsTargetIsReplaced) {
  test::TScratchDir dir;
  fs::create_directories(dir / "elsewhere/deeper");
  fs::create_directories(dir / "drawer");
  test::WriteWholeFile(dir / "elsewhere/deeper/Orvani.ini", "old\n");
  // A relative link to a relative link, as users make them.
  fs::create_symlink("deeper/Orvani.ini", dir / "elsewhere/link");
  fs::create_symlink("../elsewhere/link", dir / "drawer/Orvani.ini");
  // And a link to a file that is not there yet.
  fs::create_symlink(dir / "elsewhere/Bookmarks.dat", dir / "drawer/Bookmarks.dat");

  EXPECT_EQ(ReplaceFileContents(dir / "drawer/Orvani.ini", "new\n"), 0);
  EXPECT_EQ(ReplaceFileContents(dir / "drawer/Bookmarks.dat", "first\n"), 0);

  EXPECT_TRUE(fs::is_symlink(dir / "drawer/Orvani.ini"));
  EXPECT_TRUE(fs::is_symlink(dir / "elsewhere/link"));
  EXPECT_TRUE(fs::is_symlink(dir / "drawer/Bookmarks.dat"));
  EXPECT_EQ(test::ReadWholeFile(dir / "elsewhere/deeper/Orvani.ini"), "new\n");
  EXPECT_EQ(test::ReadWholeFile(dir / "elsewhere/Bookmarks.dat"), "first\n");
  EXPECT_EQ(EntriesIn(dir / "drawer"), 2u);
  EXPECT_EQ(EntriesIn(dir / "elsewhere/deeper"), 1u);
}

} // namespace
} // namespace orvani
