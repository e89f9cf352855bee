// scripts/start.sh and scripts/run.sh build every program the README's commands use: on a build
// drawer that lacks one of them, start.sh builds exactly the missing ones before it starts Orvani
// (a stand-in cmake records what it was asked), and run.sh's list holds all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/childprocess.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

namespace orvani::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSource = ORVANI_SOURCE_DIR;

// The programs the README runs from the build drawer ("src/orvani", "tools/orvani-rx/orvani-rx").
std::set<std::string> ReadmePrograms() {
  const std::string readme = ReadWholeFile(kSource + "/README.md");
  const std::regex path(R"(build/((?:src|tools)/[A-Za-z0-9_./-]*orvani[A-Za-z0-9_-]*))");
  std::set<std::string> programs;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), path);
       it != std::sregex_iterator(); ++it) {
    programs.insert((*it)[1].str());
  }
  return programs;
}

void WriteScript(const std::string& path, const std::string& body) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

class StartScript : public ::testing::Test {
protected:
  void SetUp() override {
    // cmake records its arguments, one call per line.
    WriteScript(dir_ / "bin/cmake", "echo \"$@\" >> '" + calls_ + "'\n");
    std::ofstream(calls_).close();
  }

  // Runs start.sh on a build drawer holding these programs; its exit code.
  int StartOn(const std::string& build, const std::set<std::string>& present) {
    fs::create_directories(build);
    std::ofstream(build + "/CMakeCache.txt").close();
    for (const std::string& program : present) {
      WriteScript(build + "/" + program, "exit 0\n");
    }
    TChildProcess start(kSource + "/scripts/start.sh", {"WRPSERVER=http://127.0.0.1:9"},
                        {"PATH=" + (dir_ / "bin") + ":/usr/bin:/bin", "ORVANI_BUILD_DIR=" + build,
                         "TMPDIR=" + dir_.Path()});
    int exitCode = -1;
    EXPECT_TRUE(start.WaitForExit(60s, exitCode)) << start.Output();
    return exitCode;
  }

  TScratchDir dir_;
  std::string calls_ = dir_ / "cmake-calls";
};

TEST_F(StartScript, BuildsExactlyTheProgramsTheTreeLacks) {
  const std::set<std::string> programs = ReadmePrograms();
  ASSERT_TRUE(programs.count("src/orvani")) << "the README names no program";
  ASSERT_TRUE(programs.count("tools/orvani-rx/orvani-rx"));
  ASSERT_TRUE(programs.count("tools/orvani-kinevo/orvani-kinevo"));
  int n = 0;
  for (const std::string& lacking : programs) {
    if (lacking == "src/orvani") {
      continue; // the program start.sh runs at the end: always there in these drawers
    }
    std::set<std::string> present = programs;
    present.erase(lacking);
    std::ofstream(calls_, std::ios::trunc).close();
    EXPECT_EQ(StartOn(dir_ / ("build" + std::to_string(n++)), present), 0) << lacking;
    const std::string target = fs::path(lacking).filename().string();
    const std::string calls = ReadWholeFile(calls_);
    EXPECT_NE(calls.find("--target " + target + "\n"), std::string::npos) << calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 1) << calls;
  }
  // A whole tree builds nothing.
  std::ofstream(calls_, std::ios::trunc).close();
  EXPECT_EQ(StartOn(dir_ / "whole", programs), 0);
  EXPECT_EQ(ReadWholeFile(calls_), "");
}

TEST_F(StartScript, RunBuildsEveryProgramTheReadmeNames) {
  TChildProcess list("/bin/bash",
                     {"-c", "source '" + kSource + "/scripts/programs.sh'; orvani_program_targets"},
                     {"PATH=/usr/bin:/bin"});
  int exitCode = -1;
  ASSERT_TRUE(list.WaitForExit(60s, exitCode));
  ASSERT_EQ(exitCode, 0);
  for (const std::string& program : ReadmePrograms()) {
    const std::string target = fs::path(program).filename().string();
    EXPECT_NE(list.Output().find(target + "\n"), std::string::npos) << target;
  }
  const std::string run = ReadWholeFile(kSource + "/scripts/run.sh");
  EXPECT_NE(run.find("orvani_program_targets"), std::string::npos);
}

} // namespace
} // namespace orvani::test
