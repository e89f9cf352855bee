// Temporary files of embedded pictures: free names counted from a shared counter, exact bytes,
// exclusive creation, deletion.
#include "platform/pictures/temppicturefile.h"

#include "platform/os/drawers.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

#include <array>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvani {
namespace {

class TempPictureFileTest : public ::testing::Test {
protected:
  void SetUp() override { RemoveTempDrawer(); }
  void TearDown() override { RemoveTempDrawer(); }

  test::TScratchDir scratch_;
  test::TScopedEnv tmpDir_{"TMPDIR", scratch_.Path()};
  const std::array<unsigned char, 5> bytes_{'F', 'O', 'R', 'M', 0};
};

TEST_F(TempPictureFileTest, FirstFreeNameAndExactBytes) {
  int counter = 0;
  const std::string name = WriteTempPictureFile(bytes_, counter);
  EXPECT_EQ(name, "T:tmp0");
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(test::ReadWholeFile(ResolvePath(name)), std::string("FORM\0", 5));
  struct stat info {};
  ASSERT_EQ(::stat(ResolvePath(name).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TempPictureFileTest, TakenNamesAreSkippedAndTheCounterIsShared) {
  test::WriteWholeFile(ResolvePath("T:tmp0"), "someone else's");
  int logoCounter = 0;
  EXPECT_EQ(WriteTempPictureFile(bytes_, logoCounter), "T:tmp1");
  // The file that was there is untouched.
  EXPECT_EQ(test::ReadWholeFile(ResolvePath("T:tmp0")), "someone else's");

  // Two pictures with one counter: the second search goes on where the first stopped, past
  // names that are taken.
  test::WriteWholeFile(ResolvePath("T:tmp3"), "x");
  int counter = 0;
  EXPECT_EQ(WriteTempPictureFile(bytes_, counter), "T:tmp2");
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(WriteTempPictureFile(bytes_, counter), "T:tmp4");
  EXPECT_EQ(counter, 4);
}

TEST_F(TempPictureFileTest, AnExistingDirectoryCountsAsTaken) {
  ASSERT_EQ(::mkdir(ResolvePath("T:tmp0").c_str(), 0700), 0);
  int counter = 0;
  EXPECT_EQ(WriteTempPictureFile(bytes_, counter), "T:tmp1");
}

TEST_F(TempPictureFileTest, DeleteRemovesTheFileAndToleratesItsAbsence) {
  int counter = 0;
  const std::string name = WriteTempPictureFile(bytes_, counter);
  DeleteTempPictureFile(name);
  EXPECT_FALSE(PathExists(name));
  DeleteTempPictureFile(name); // gone already: nothing to do
  DeleteTempPictureFile("");
  // The name is free again.
  counter = 0;
  EXPECT_EQ(WriteTempPictureFile(bytes_, counter), "T:tmp0");
}

TEST_F(TempPictureFileTest, NoDrawerGivesNoFile) {
  // A temporary drawer that cannot be made: nothing written, no error raised.
  const test::TScopedEnv noWay("TMPDIR", scratch_ / "missing/deeper");
  RemoveTempDrawer();
  int counter = 0;
  EXPECT_EQ(WriteTempPictureFile(bytes_, counter), "");
}

} // namespace
} // namespace orvani
