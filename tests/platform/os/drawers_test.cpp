// The program, temporary and download drawers, path resolution and free temporary names.
#include "platform/os/drawers.h"

#include "support/scopedenv.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace orvani {
namespace {

using test::TScopedEnv;
using test::TScratchDir;
namespace fs = std::filesystem;

// Takes a real path, not a "T:" name, and cuts an existing file to the new content. A failed
// ASSERT leaves just this helper; the calling test runs on.
void WriteFileAt(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << path;
}

// Every variable the drawers read points into a scratch directory, or is unset.
class DrawersTest : public testing::Test {
protected:
  DrawersTest()
      : home_("HOME", root_ / "home"), orvaniHome_("ORVANI_HOME", root_ / "progdir"),
        configHome_("XDG_CONFIG_HOME", std::nullopt),
        downloadDir_("XDG_DOWNLOAD_DIR", std::nullopt), tmpDir_("TMPDIR", root_ / "tmp") {
    // Only the parent for the temporary drawer is made beforehand. The home and program drawers
    // stay absent, so that tests can see ProgramDrawer create what it needs.
    fs::create_directories(root_ / "tmp");
  }
  // TempDrawer remembers its drawer, so one left by an earlier test would hide this test's TMPDIR.
  // TearDown removes it while the scratch root and the variables are still in place.
  void SetUp() override { RemoveTempDrawer(); }
  void TearDown() override { RemoveTempDrawer(); }

  TScratchDir root_;
  // Declared after root_, whose path their values are built from; they are also undone before
  // root_ goes away.
  TScopedEnv home_, orvaniHome_, configHome_, downloadDir_, tmpDir_;
};

TEST_F(DrawersTest, ProgramDrawerFollowsTheEnvironmentAndIsCreated) {
  // ORVANI_HOME is taken as it is, while XDG_CONFIG_HOME gets "/orvani" added; with neither, the
  // drawer lies under $HOME/.config. An empty ORVANI_HOME counts as unset.
  struct Case {
    std::optional<std::string> orvaniHome, configHome;
    std::string expected; // below the scratch root
  } const cases[] = {
      {"own", "xdg", "own"},
      {std::nullopt, "xdg", "xdg/orvani"},
      {"", "xdg", "xdg/orvani"},
      {std::nullopt, std::nullopt, "home/.config/orvani"},
  };
  for (const Case& c : cases) {
    // Leaves unset and empty values alone. Joining "" to the root would give a real path and lose
    // the empty case.
    auto absolute = [&](const std::optional<std::string>& v) {
      return v && !v->empty() ? std::optional<std::string>(root_ / *v) : v;
    };
    // These override the fixture's values for one turn of the loop and restore them at its end.
    TScopedEnv orvaniHome("ORVANI_HOME", absolute(c.orvaniHome));
    TScopedEnv configHome("XDG_CONFIG_HOME", absolute(c.configHome));
    const std::string drawer = ProgramDrawer();
    EXPECT_EQ(drawer, root_ / c.expected);
    EXPECT_TRUE(fs::is_directory(drawer)) << drawer;
  }
  EXPECT_EQ(ProgramName(), "Orvani");
}

TEST_F(DrawersTest, ProgramDrawerIsPrivate) {
  const std::string fresh = root_ / "fresh/orvani";
  const std::string opened = root_ / "opened";
  fs::create_directories(opened);
  fs::permissions(opened, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  // One drawer is missing along with its parent, the other exists with 0755. Both must end as
  // 0700, so the rights of an existing drawer are narrowed too.
  for (const std::string& home : {fresh, opened}) {
    TScopedEnv orvaniHome("ORVANI_HOME", home);
    EXPECT_EQ(ProgramDrawer(), home);
    EXPECT_EQ(fs::status(home).permissions() & fs::perms::all, fs::perms::owner_all) << home;
  }
}

TEST_F(DrawersTest, TempDrawerIsPrivateAndRemovedWithItsContents) {
  const std::string drawer = TempDrawer();
  EXPECT_EQ(fs::path(drawer).parent_path(), fs::path(root_ / "tmp"));
  struct stat info {};
  ASSERT_EQ(stat(drawer.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(TempDrawer(), drawer); // one drawer for the run

  // Nested content shows that the removal goes down the whole tree.
  fs::create_directories(drawer + "/sub/deeper");
  WriteFileAt(drawer + "/sub/deeper/file", "data");
  RemoveTempDrawer();
  EXPECT_FALSE(fs::exists(drawer));

  // Removal also ends the remembered name, so this call makes a new drawer instead of returning a
  // path that is gone.
  const std::string next = TempDrawer();
  EXPECT_NE(next, drawer);
  EXPECT_TRUE(fs::is_directory(next));
}

TEST_F(DrawersTest, TempDrawerWithoutTmpdirGoesToTmp) {
  // Must come before the first TempDrawer call of the test, because a drawer already made would be
  // returned whatever TMPDIR says.
  TScopedEnv noTmpDir("TMPDIR", std::nullopt);
  const std::string drawer = TempDrawer();
  EXPECT_EQ(fs::path(drawer).parent_path(), fs::path("/tmp"));
  // This drawer lies outside the scratch root, whose removal would not take it along.
  RemoveTempDrawer();
  EXPECT_FALSE(fs::exists(drawer));
}

TEST_F(DrawersTest, DownloadDrawerIsTheXdgDownloadDir) {
  // The environment wins, then the line in user-dirs.dirs that is not commented out, then
  // ~/Downloads. $HOME and ${HOME} are both expanded, escaped quotes are unescaped, and a closing
  // slash or carriage return is dropped: "/data/dl/" becomes "/data/dl".
  struct Case {
    std::optional<std::string> environment;
    std::optional<std::string> userDirs; // content of user-dirs.dirs, nullopt: no file
    std::string expected;                // "~" stands for $HOME
  } const cases[] = {
      {"/srv/downloads", "XDG_DOWNLOAD_DIR=\"$HOME/Other\"\n", "/srv/downloads"},
      {std::nullopt, "# XDG_DOWNLOAD_DIR=\"$HOME/Not\"\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n",
       "~/Fetched"},
      {std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOWNLOAD_DIR=\"/data/dl/\"\r\n",
       "/data/dl"},
      {std::nullopt, "XDG_DOWNLOAD_DIR=\"${HOME}/My \\\"Files\\\"\"\n", "~/My \"Files\""},
      {std::nullopt, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "~/Downloads"},
      {std::nullopt, std::nullopt, "~/Downloads"},
  };
  const std::string home = root_ / "home";
  int n = 0;
  for (const Case& c : cases) {
    // Each case has its own directory, config0, config1 and so on, so the case without a file
    // cannot find one written by a case before it.
    const std::string config = root_ / ("config" + std::to_string(n++));
    fs::create_directories(config);
    if (c.userDirs) {
      WriteFileAt(config + "/user-dirs.dirs", *c.userDirs);
    }
    TScopedEnv configHome("XDG_CONFIG_HOME", config);
    TScopedEnv downloadDir("XDG_DOWNLOAD_DIR", c.environment);
    std::string expected = c.expected;
    if (expected[0] == '~') {
      expected = home + expected.substr(1);
    }
    EXPECT_EQ(DownloadDrawer(), expected) << (c.userDirs ? *c.userDirs : "no user-dirs.dirs");
  }
}

TEST_F(DrawersTest, ResolvePathTurnsDeviceNamesIntoDrawers) {
  // The expected paths are asked for first, since the name of the temporary drawer differs from
  // one drawer to the next.
  const std::string temp = TempDrawer();
  const std::string downloads = DownloadDrawer();
  const std::string progdir = ProgramDrawer();
  // Device names match in any case but only as a whole, so "RAMBO:x" and "xT:y" pass through
  // unchanged. A bare "T:" gives the drawer without a slash at the end.
  struct Case {
    std::string path, expected;
  } const cases[] = {
      {"T:Img00000.tmp", temp + "/Img00000.tmp"},
      {"t:x", temp + "/x"},
      {"T:", temp},
      {"RAM:file.zip", downloads + "/file.zip"},
      {"Ram:sub/file", downloads + "/sub/file"},
      {"PROGDIR:Orvani.guide", progdir + "/Orvani.guide"},
      {"progdir:History/index.dat", progdir + "/History/index.dat"},
      {"/home/x/file", "/home/x/file"},
      {"relative/file", "relative/file"},
      {"RAMBO:x", "RAMBO:x"},
      {"xT:y", "xT:y"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvePath(c.path), c.expected) << c.path;
  }
}

TEST_F(DrawersTest, PathExistsSeesFilesDrawersAndLinks) {
  root_.WriteFile("file", "x");
  fs::create_directories(root_ / "drawer");
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");
  EXPECT_TRUE(PathExists(root_ / "file"));
  EXPECT_TRUE(PathExists(root_ / "drawer"));
  // The link itself counts although its target is missing; a check that follows links, like
  // fs::exists, would say no.
  EXPECT_TRUE(PathExists(root_ / "dangling"));
  EXPECT_FALSE(PathExists(root_ / "missing"));

  // PathExists resolves device names itself. WriteFileAt does not, hence the real path in the next
  // line.
  EXPECT_FALSE(PathExists("T:inside"));
  WriteFileAt(TempDrawer() + "/inside", "x");
  EXPECT_TRUE(PathExists("t:inside"));
}

TEST_F(DrawersTest, FreeTempNameTakesTheLowestFreeNumber) {
  const std::string temp = TempDrawer();
  EXPECT_EQ(FreeTempName("Img", 5, ".tmp"), "T:Img00000.tmp");
  EXPECT_EQ(FreeTempName("Img", 5, ".tmp"), "T:Img00000.tmp"); // nothing was made

  // Numbers 0, 1 and 3 are taken, so the gap at 2 is found rather than the number after the
  // highest.
  WriteFileAt(temp + "/Img00000.tmp", "");
  fs::create_directory(temp + "/Img00001.tmp"); // a drawer takes the name too
  WriteFileAt(temp + "/Img00003.tmp", "");
  EXPECT_EQ(FreeTempName("Img", 5, ".tmp"), "T:Img00002.tmp");

  // A freed number is used again: the search starts from 0 and no counter is kept.
  fs::remove(temp + "/Img00000.tmp");
  EXPECT_EQ(FreeTempName("Img", 5, ".tmp"), "T:Img00000.tmp");
}

// Threads counting at the same moment each get a file of their own, made empty and 0600; a name
// held by a file or by a symbolic link (which is not followed) is passed over.
TEST_F(DrawersTest, CreateFreeTempFileMakesEachFileExclusively) {
  const std::string temp = TempDrawer();
  WriteFileAt(temp + "/Img00000.tmp", "kept");
  fs::create_symlink(root_ / "victim", temp + "/Img00001.tmp");
  EXPECT_EQ(CreateFreeTempFile("Img", 5, ".tmp"), "T:Img00002.tmp");
  // Opening through the dangling link would have created its target, so the missing file proves
  // the link was not followed.
  EXPECT_FALSE(PathExists(root_ / "victim"));
  struct stat info {};
  ASSERT_EQ(::stat((temp + "/Img00002.tmp").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  constexpr int kThreads = 8;
  constexpr int kEach = 40;
  // Sized before the threads start and not resized after. Each thread appends to its own inner
  // vector, so no lock is needed.
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value, because the loop changes t while the threads run.
    threads.emplace_back([&names, t] {
      for (int i = 0; i < kEach; ++i) {
        names[static_cast<std::size_t>(t)].push_back(CreateFreeTempFile("Img", 5, ".tmp"));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // A name handed out twice would shrink the set below 8 * 40 = 320.
  std::set<std::string> distinct;
  for (const auto& list : names) {
    distinct.insert(list.begin(), list.end());
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
}

// The digit count is a least width, not a limit. With tmp0 to tmp9 taken, width 1 goes on to
// tmp10, and width 0 gives the same name.
TEST_F(DrawersTest, FreeTempNameOutgrowsItsDigits) {
  const std::string temp = TempDrawer();
  EXPECT_EQ(FreeTempName("tmp", 1, ""), "T:tmp0");
  for (int i = 0; i < 10; ++i) {
    WriteFileAt(temp + "/tmp" + std::to_string(i), "");
  }
  EXPECT_EQ(FreeTempName("tmp", 1, ""), "T:tmp10");
  EXPECT_EQ(FreeTempName("tmp", 0, ""), "T:tmp10");
}

} // namespace
} // namespace orvani
