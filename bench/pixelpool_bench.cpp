// Fault-in cost of a fresh page buffer (80 MiB, the pixels of a 1280x16384 page) with 4 KiB pages,
// with huge pages, and with huge pages where the first one faults in fast, taken at once and after the process was idle for a few seconds
// (when the kernel may have to find free huge pages anew). Each iteration maps a new block through
// the program's own page-buffer path and writes every byte, as a decoder does. The result decides
// kDefaultHugePages in src/platform/pictures/pixelpool.h. Run:
//   build/bench/pixelpool_bench
#include "platform/pictures/pixelpool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace orvani {
namespace {

constexpr size_t kPageBytes = size_t{1280} * 16384 * 4;

// Arguments: huge pages (0 never, 1 always, 2 where fast), idle seconds before each block.
void BM_FreshPageBlock(benchmark::State& state) {
  SetHugePages(static_cast<THugePages>(state.range(0)));
  const auto idle = std::chrono::seconds(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    TrimPixelPool();
    std::this_thread::sleep_for(idle);
    state.ResumeTiming();
    const TPixelBlock block = AcquirePixelBlock(kPageBytes);
    std::memset(block.Data, 0x11, kPageBytes);
    benchmark::DoNotOptimize(block.Data);
    ReturnPixelBlock(block);
  }
  TrimPixelPool();
  SetHugePages(kDefaultHugePages);
}

BENCHMARK(BM_FreshPageBlock)
    ->ArgNames({"huge", "idle_s"})
    ->ArgsProduct({{0, 1, 2}, {0, 4}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
