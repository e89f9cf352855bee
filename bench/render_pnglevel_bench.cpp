// What each PNG level and filter choice of orvani-render costs and saves on the documentation-like
// test page (tests/data/testsite/docs.html, 1182 x 791) as Chromium captures it: Chromium's own
// fast PNG (what the server passes on at loopback speed) beside our writer at each libdeflate
// level with the "Sub" filter and with the adaptive filter choice, after decoding the capture
// (the decoding is its own benchmark, since re-encoding needs it).
// Counters: bytes of the file, ratio to Chromium's bytes, and the seconds the saved bytes take
// at 1 Mbit/s.
// Run:
//   build/bench/render_pnglevel_bench --benchmark_min_time=1 --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/os/drawers.h"
#include "protocol/pagedata.h"
#include "render/pictureencoder.h"
#include "render/pngwriter.h"
#include "render/renderserver.h"
#include "support/fetchharness.h"
#include "support/testsite.h"

namespace orvani::render {
namespace {

// Chromium's capture of the page, fetched once through the server, which passes it on.
const std::string& Capture() {
  static const std::string bytes = [] {
    test::TTestSite site;
    TRenderOptions options;
    options.Port = 0;
    TRenderServer server(options);
    server.Start();
    test::TFetchHarness::UseServer("http://127.0.0.1:" + std::to_string(server.Port()), "");
    test::TFetchHarness harness;
    TPageData rec;
    rec.FormSettings = {{"url", site.Url("docs.html")},
                        {"w", "1182"},
                        {"h", "791"},
                        {"mh", "791"},
                        {"z", "1.0"},
                        {"t", "png"},
                        {"c", "256"},
                        {"lang", "en"}};
    if (!harness.Fetch(rec, std::chrono::seconds(120)).Success) {
      throw std::runtime_error("the test page could not be captured");
    }
    std::ifstream in(ResolvePath(rec.ImageFile), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

const TRgbPicture& Page() {
  static const TRgbPicture page = DecodeScreenshot(Capture());
  return page;
}

void Report(benchmark::State& state, size_t bytes) {
  const double chromium = static_cast<double>(Capture().size());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["ratio"] = static_cast<double>(bytes) / chromium;
  state.counters["saved_s_at_1Mbit"] = (chromium - static_cast<double>(bytes)) / 125000.0;
}

void BM_ChromiumPassedOn(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Capture().data());
  }
  Report(state, Capture().size());
}

void BM_DecodeCapture(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeScreenshot(Capture()).Rgb.data());
  }
}

void BM_Ours(benchmark::State& state) {
  const TPngSettings settings{static_cast<int>(state.range(0)),
                              state.range(1) != 0 ? TPngFilter::Adaptive : TPngFilter::Sub};
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = WritePng(Page(), settings).size();
  }
  Report(state, bytes);
}

BENCHMARK(BM_ChromiumPassedOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCapture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours)
    ->ArgsProduct({{1, 2, 4, 6, 9, 12}, {0, 1}})
    ->ArgNames({"level", "adaptive"})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvani::render

BENCHMARK_MAIN();
