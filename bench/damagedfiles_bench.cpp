// Start-up with large or damaged files in the program drawer: the orvani executable is started as
// a process under the offscreen platform and the time until its main window is shown is measured,
// with a file of the given size in megabytes in the drawer. The cases:
//   0  nothing in the drawer (the reference)
//   1  "Bookmarks.dat" of lines without a tab (none is a bookmark)
//   2  "Orvani.ini" of one section with a key on every line
//   3  "Bookmarks.dat" of good lines: every line a bookmark in the Bookmarks menu
// The baseline for reading is the file read in one go: each case also reports that time
// ("read_ms"), which the start must not multiply. Build the orvani target first; another build's
// executable can be given in ORVANI_EXE.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/ports.h"
#include "support/childprocess.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

namespace orvani {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Lines of about the same length until the text holds `bytes`.
std::string LinesOf(size_t bytes, const std::string& head, std::string (*line)(size_t number)) {
  std::string text = head;
  text.reserve(bytes + 64);
  for (size_t n = 0; text.size() < bytes; ++n) {
    text += line(n);
  }
  return text;
}

std::string LineWithoutTab(size_t n) {
  return "damaged line without a tab " + std::to_string(n) + "\n";
}
std::string SettingsKey(size_t n) {
  return "Key" + std::to_string(n) + "=value " + std::to_string(n) + "\n";
}
std::string BookmarkLine(size_t n) {
  return "Bookmark " + std::to_string(n) + "\thttp://example.com/" + std::to_string(n) + "\n";
}

void BM_StartWithFile(benchmark::State& state) {
  const char* named = std::getenv("ORVANI_EXE");
  const std::string exe = named ? named : std::string(ORVANI_BUILD_DIR) + "/src/orvani";
  if (!fs::exists(exe)) {
    state.SkipWithError("build the orvani target first");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  const size_t bytes = static_cast<size_t>(state.range(1)) << 20;
  test::TScratchDir scratch;
  for (const char* dir : {"home", "tmp", "run"}) {
    fs::create_directories(scratch / dir);
    fs::permissions(scratch / dir, fs::perms::owner_all);
  }
  std::string file;
  if (kind == 1) {
    file = scratch / "home/Bookmarks.dat";
    test::WriteWholeFile(file, LinesOf(bytes, "", LineWithoutTab));
  } else if (kind == 2) {
    file = scratch / "home/Orvani.ini";
    test::WriteWholeFile(file, LinesOf(bytes, "[General]\n", SettingsKey));
  } else if (kind == 3) {
    file = scratch / "home/Bookmarks.dat";
    test::WriteWholeFile(file, LinesOf(bytes, "", BookmarkLine));
  }
  const std::vector<std::string> environment{"PATH=/usr/bin:/bin",
                                             "HOME=" + scratch.Path(),
                                             "ORVANI_HOME=" + (scratch / "home"),
                                             "TMPDIR=" + (scratch / "tmp"),
                                             "XDG_RUNTIME_DIR=" + (scratch / "run"),
                                             "QT_QPA_PLATFORM=offscreen",
                                             "ORVANI_PRINT_STARTUP_TIME=1"};
  double readSeconds = 0;
  for (auto _ : state) {
    if (!file.empty()) {
      const auto readStart = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(test::ReadWholeFile(file).size());
      readSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();
    }
    const auto start = std::chrono::steady_clock::now();
    test::TChildProcess orvani(exe, {"WRPSERVER=http://127.0.0.1:9"}, environment);
    if (!orvani.WaitForOutput("Main window shown\n", 600s)) {
      state.SkipWithError("the main window was not shown within 600 s");
      return;
    }
    const auto shown = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    SendPortCommand("ORVANI.1", "QUIT", 600000, scratch / "run/orvani-ports");
    int exitCode = 0;
    orvani.WaitForExit(600s, exitCode);
  }
  state.counters["read_ms"] = 1000 * readSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartWithFile)
    ->ArgNames({"case", "MB"})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({1, 10})
    ->Args({2, 10})
    ->Args({3, 10})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
