// Two copies of the program on one drawer, writing bookmarks or settings at the same moment: one
// copy is stopped at the moment that matters (after it read the drawer, or inside its write after
// it read the file), the other makes its change, then the first goes on. Whatever the order, both
// changes are in the file at the end.
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

#include "settings/inifile.h"
#include "support/childprocess.h"
#include "support/scratchdir.h"

namespace orvani {
namespace {

using test::TChildProcess;
using test::TScratchDir;
using namespace std::chrono_literals;

constexpr int kRounds = 10;

// The state letter of /proc/<pid>/stat ('R', 'S', 'T', ...), or 0 when it cannot be read.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// Waits until the copy shows one of the states, or (when ended is true) until it ended.
bool WaitFor(TChildProcess& copy, const std::string& states, bool ended) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ended && !copy.Running())
      return true;
    if (states.find(ProcessState(copy.Pid())) != std::string::npos)
      return true;
    std::this_thread::sleep_for(1ms); // polling a condition, bounded by the deadline
  }
  return false;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TRace {
  const char* Name;
  std::vector<std::string> First; // the copy that is stopped
  std::vector<std::string> Second;
  bool Bookmarks;                           // else settings
  std::vector<std::string> ExpectedEntries; // bookmark lines, or "Section/Key=Value"
};

void PrintTo(const TRace& race, std::ostream* out) {
  *out << race.Name;
}

class DrawerRace : public ::testing::TestWithParam<TRace> {};

TEST_P(DrawerRace, BothChangesReachTheFile) {
  const TRace& race = GetParam();
  for (int round = 0; round < kRounds; ++round) {
    TScratchDir drawer;
    const std::vector<std::string> environment{"ORVANI_HOME=" + drawer.Path(),
                                               "HOME=" + drawer.Path()};
    TChildProcess first(ORVANI_DRAWERCOPY_EXE, race.First, environment);
    ASSERT_TRUE(WaitFor(first, "T", false)) << "the first copy did not stop";
    TChildProcess second(ORVANI_DRAWERCOPY_EXE, race.Second, environment);
    // The second copy ends, or waits for the first (asleep on the drawer's lock).
    ASSERT_TRUE(WaitFor(second, "S", true)) << "the second copy neither ended nor waited";
    first.Signal(SIGCONT);
    int code = -1;
    ASSERT_TRUE(first.WaitForExit(20s, code));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(second.WaitForExit(20s, code));
    EXPECT_EQ(code, 0);

    if (race.Bookmarks) {
      const std::string text = ReadFile(drawer / "Bookmarks.dat");
      for (const std::string& line : race.ExpectedEntries)
        EXPECT_NE(text.find(line + "\n"), std::string::npos)
            << "round " << round << ": " << line << " lost from\n"
            << text;
      continue;
    }
    const TIniFile ini(drawer / "Orvani.ini");
    for (const std::string& entry : race.ExpectedEntries) {
      const std::size_t slash = entry.find('/');
      const std::size_t eq = entry.find('=');
      EXPECT_EQ(ini.ReadString(entry.substr(0, slash), entry.substr(slash + 1, eq - slash - 1), ""),
                entry.substr(eq + 1))
          << "round " << round << ": " << entry << " lost from\n"
          << ini.ToText();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, DrawerRace,
                         ::testing::Values(TRace{"BookmarksCreatedInTheSameInstant",
                                                 {"bookmark", "A", "in-write"},
                                                 {"bookmark", "B"},
                                                 true,
                                                 {"A\thttp://A/", "B\thttp://B/"}},
                                           TRace{"BookmarkAddedAfterTheOtherCopyRead",
                                                 {"bookmark", "A", "after-load"},
                                                 {"bookmark", "B"},
                                                 true,
                                                 {"A\thttp://A/", "B\thttp://B/"}},
                                           TRace{"SettingsWrittenInTheSameInstant",
                                                 {"zoom", "1.2", "in-write"},
                                                 {"languages", "de"},
                                                 false,
                                                 {"Page/Zoom=1.2", "General/Languages=de"}},
                                           TRace{"UnchangedCopyQuitsAfterTheChangedOne",
                                                 {"nothing", "-", "after-load"},
                                                 {"zoom", "1.2"},
                                                 false,
                                                 {"Page/Zoom=1.2"}},
                                           TRace{"EachCopyChangedAKeyAndQuitsInTurn",
                                                 {"languages", "de", "after-load"},
                                                 {"zoom", "1.2"},
                                                 false,
                                                 {"Page/Zoom=1.2", "General/Languages=de"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace orvani
