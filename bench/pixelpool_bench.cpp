// Fault-in cost of a fresh page buffer (80 MiB, the pixels of a 1280x16384 page) with and without
// the transparent-huge-page hint, taken at once and after the process was idle for a few seconds
// (when the kernel may have to find free huge pages anew). Each iteration maps a new block through
// the program's own page-buffer path and writes every byte, as a decoder does. The result decides
// kHugePagesByDefault in src/platform/pictures/pixelpool.h. Run:
//   build/bench/pixelpool_bench
#include "platform/pictures/pixelpool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace orvani {
namespace {

constexpr size_t kPageBytes = size_t{1280} * 16384 * 4;

// Arguments: huge-page hint (0, 1), idle seconds before each block.
void BM_FreshPageBlock(benchmark::State& state) {
  SetHugePageHint(state.range(0) != 0);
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
  SetHugePageHint(kHugePagesByDefault);
}

BENCHMARK(BM_FreshPageBlock)
    ->ArgNames({"huge", "idle_s"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
