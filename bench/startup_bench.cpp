// Program start to main window shown: the orvani executable is started as a process (with a named
// server, so that no distributor is asked) and the time until it reports its first opened main
// window is measured; then it is ended through its scripting port. The baseline is a minimal Qt
// program showing one window (bench/minimal_qt_window.cpp). Both run under the offscreen platform
// and under a real X server (Xvfb with openbox); argument x11:1. Build orvani first.
//   build/bench/startup_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/ports.h"
#include "support/childprocess.h"
#include "support/programscratch.h"
#include "support/xvfb.h"

namespace orvani {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One X server with a window manager for the whole run.
const std::string& X11Display() {
  static std::unique_ptr<test::TXvfb> xvfb;
  static std::unique_ptr<test::TChildProcess> openbox;
  static std::string display;
  if (!xvfb) {
    xvfb = std::make_unique<test::TXvfb>(1280, 1024);
    display = xvfb->Display();
    if (!display.empty()) {
      openbox = std::make_unique<test::TChildProcess>(
          "/usr/bin/openbox", std::vector<std::string>{},
          std::vector<std::string>{"PATH=/usr/bin:/bin", "DISPLAY=" + display});
      std::this_thread::sleep_for(500ms);
    }
  }
  return display;
}

std::vector<std::string> Platform(bool x11) {
  if (x11) {
    return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + X11Display()};
  }
  return {"QT_QPA_PLATFORM=offscreen"};
}

void BM_StartToMainWindowShown(benchmark::State& state) {
  const bool x11 = state.range(0) != 0;
  const std::string exe = std::string(ORVANI_BUILD_DIR) + "/src/orvani";
  if (!fs::exists(exe) || (x11 && X11Display().empty())) {
    state.SkipWithError("build the orvani target first (and have Xvfb)");
    return;
  }
  test::TProgramScratch scratch;
  std::vector<std::string> extra = Platform(x11);
  extra.push_back("ORVANI_PRINT_STARTUP_TIME=1");
  const std::vector<std::string> environment = scratch.Environment(extra);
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

void BM_MinimalQtWindow(benchmark::State& state) {
  const bool x11 = state.range(0) != 0;
  const std::string exe = std::string(ORVANI_BUILD_DIR) + "/bench/minimal_qt_window";
  if (x11 && X11Display().empty()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  test::TProgramScratch scratch;
  const std::vector<std::string> environment = scratch.Environment(Platform(x11));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    test::TChildProcess window(exe, {}, environment);
    if (!window.WaitForOutput("Main window shown\n", 60s)) {
      state.SkipWithError("the window was not shown");
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    int exitCode = 0;
    window.WaitForExit(60s, exitCode);
  }
}

BENCHMARK(BM_StartToMainWindowShown)
    ->ArgName("x11")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalQtWindow)
    ->ArgName("x11")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
