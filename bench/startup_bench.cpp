// Program start to main window shown: the orvani executable is started as a process under the
// offscreen platform (with a named server, so that no distributor is asked) and the time until it
// reports its first opened main window is measured; then it is ended through its scripting port.
// Build the orvani target first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/ports.h"
#include "support/childprocess.h"
#include "support/scratchdir.h"

namespace orvani {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void BM_StartToMainWindowShown(benchmark::State& state) {
  const std::string exe = std::string(ORVANI_BUILD_DIR) + "/src/orvani";
  if (!fs::exists(exe)) {
    state.SkipWithError("build the orvani target first");
    return;
  }
  test::TScratchDir scratch;
  for (const char* dir : {"home", "tmp", "run"}) {
    fs::create_directories(scratch / dir);
    fs::permissions(scratch / dir, fs::perms::owner_all);
  }
  const std::vector<std::string> environment{"PATH=/usr/bin:/bin",
                                             "HOME=" + scratch.Path(),
                                             "ORVANI_HOME=" + (scratch / "home"),
                                             "TMPDIR=" + (scratch / "tmp"),
                                             "XDG_RUNTIME_DIR=" + (scratch / "run"),
                                             "QT_QPA_PLATFORM=offscreen",
                                             "ORVANI_PRINT_STARTUP_TIME=1"};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    test::TChildProcess orvani(exe, {"WRPSERVER=http://127.0.0.1:9"}, environment);
    if (!orvani.WaitForOutput("Main window shown\n", 60s)) {
      state.SkipWithError("the main window was not shown");
      return;
    }
    const auto shown = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    SendPortCommand("ORVANI.1", "QUIT", 30000, scratch / "run/orvani-ports");
    int exitCode = 0;
    orvani.WaitForExit(60s, exitCode);
  }
}
BENCHMARK(BM_StartToMainWindowShown)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
