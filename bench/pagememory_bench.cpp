// Peak memory of loading a tall page (1280x16384, 80 MiB of 32-bit pixels) through the whole page
// road on loopback: the growth of the process's peak resident size while one page is fetched,
// decoded and held, measured against the size of one decoded picture. A second full-size copy of
// the pixels anywhere on the road would show as a ratio near 2.
//
// Run one format per process, since a second load reuses the page buffer the first one mapped:
//   build/bench/pagememory_bench --benchmark_filter=Peak.*/0/   (PNG)
//   build/bench/pagememory_bench --benchmark_filter=Peak.*/1/   (JPEG)
// The steady state: ten tall pages one after another, each shown until the next arrives, then a
// rest longer than a spare page buffer's lifetime; the resident size above the size before the
// first page, against one picture (goal: at most 1.15), and the peak while a page replaces
// another (goal: at most 1.25 pictures), one format per process:
//   build/bench/pagememory_bench --benchmark_filter=Steady.*/0    (PNG)
//   build/bench/pagememory_bench --benchmark_filter=Steady.*/1    (JPEG)
#include <benchmark/benchmark.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/os/drawers.h"
#include "platform/pictures/pixelpool.h"
#include "protocol/networkthread.h"
#include "support/fetchharness.h"
#include "support/wrpserverdouble.h"

namespace orvani {
namespace {

using test::TFetchHarness;
using test::TWrpServerDouble;

constexpr int kWidth = 1280;
constexpr int kHeight = 16384;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
double StatusKiB(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      return std::stod(line.substr(field.size() + 1));
    }
  }
  return -1;
}

// Starts a new peak: the kernel sets VmHWM back to the current resident size.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out.flush());
}

TFormFields TallPageFields(test::TPictureFormat format);

void BM_TallPagePeakMemory(benchmark::State& state) {
  const auto format = state.range(0) == 0 ? test::TPictureFormat::Png : test::TPictureFormat::Jpeg;
  TWrpServerDouble server;
  server.Configure([](auto& c) {
    c.PictureWidth = kWidth;
    c.PictureHeight = kHeight;
  });
  const size_t fileBytes = server.PictureBytes(format).size(); // made before the measurement
  TFetchHarness harness;
  TFetchHarness::UseServer(server.BaseUrl(), "");
  const double pictureMiB = kWidth * double(kHeight) * 4 / (1024 * 1024);
  double growthMiB = 0;
  for (auto _ : state) {
    auto rec = std::make_unique<TPageData>();
    rec->FormSettings = TallPageFields(format);
    if (!ResetPeak()) {
      state.SkipWithError("cannot reset the peak resident size");
      break;
    }
    const double before = StatusKiB("VmRSS");
    const size_t delivered = harness.Results().size();
    harness.Start(*rec);
    harness.PumpUntil([&] { return harness.Results().size() > delivered; });
    if (!harness.Results().back().Success || rec->Width != kWidth || rec->Height != kHeight) {
      state.SkipWithError("page road failed");
      break;
    }
    // The page is held, as the window holds the page it shows.
    growthMiB = (StatusKiB("VmHWM") - before) / 1024;
    state.PauseTiming();
    unlink(ResolvePath(rec->ImageFile).c_str());
    rec.reset();
    state.ResumeTiming();
  }
  state.counters["picture_MiB"] = pictureMiB;
  state.counters["file_MiB"] = fileBytes / (1024.0 * 1024.0);
  state.counters["peak_growth_MiB"] = growthMiB;
  state.counters["copies"] = growthMiB / pictureMiB;
}

TFormFields TallPageFields(test::TPictureFormat format) {
  return {{"url", "https://example.com/"},
          {"w", "1280"},
          {"h", "0"},
          {"mh", "1024"},
          {"z", "1.0"},
          {"t", test::PictureFormatExtension(format)},
          {"c", "256"},
          {"lang", "en"}};
}

// The server double in a child process, so that its buffers do not count as the client's; the
// child is forked before this process starts any thread. Returns the child's base URL.
std::string StartServerProcess(test::TPictureFormat format, pid_t& child) {
  int ends[2];
  if (pipe(ends) != 0) {
    return {};
  }
  child = fork();
  if (child == 0) {
    close(ends[0]);
    TWrpServerDouble server;
    server.Configure([](auto& c) {
      c.PictureWidth = kWidth;
      c.PictureHeight = kHeight;
    });
    server.PictureBytes(format);
    const std::string url = server.BaseUrl() + "\n";
    if (write(ends[1], url.data(), url.size()) != static_cast<ssize_t>(url.size())) {
      _exit(1);
    }
    for (;;) {
      pause(); // until the parent kills it
    }
  }
  close(ends[1]);
  std::string url;
  char c;
  while (read(ends[0], &c, 1) == 1 && c != '\n') {
    url += c;
  }
  close(ends[0]);
  return url;
}

void BM_SteadyMemoryAfterTenPages(benchmark::State& state) {
  const auto format = state.range(0) == 0 ? test::TPictureFormat::Png : test::TPictureFormat::Jpeg;
  pid_t child = -1;
  const std::string baseUrl = StartServerProcess(format, child);
  if (baseUrl.empty()) {
    state.SkipWithError("the server process did not start");
    return;
  }
  struct TChildKiller {
    pid_t Pid;
    ~TChildKiller() {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  } killer{child};
  TFetchHarness harness;
  TFetchHarness::UseServer(baseUrl, "");
  const double pictureMiB = kWidth * double(kHeight) * 4 / (1024 * 1024);
  double steadyMiB = 0, peakMiB = 0;
  for (auto _ : state) {
    const double before = StatusKiB("VmRSS");
    std::unique_ptr<TPageData> shown;
    for (int page = 0; page < 10; ++page) {
      auto rec = std::make_unique<TPageData>();
      rec->FormSettings = TallPageFields(format);
      const size_t delivered = harness.Results().size();
      harness.Start(*rec);
      if (shown) {
        shown->PictureObject->KeepRows(0, 1024); // as the window keeps only its screen
      }
      harness.PumpUntil([&] { return harness.Results().size() > delivered; });
      if (!harness.Results().back().Success || rec->Width != kWidth) {
        state.SkipWithError("page road failed");
        return;
      }
      unlink(ResolvePath(rec->ImageFile).c_str());
      shown = std::move(rec); // the previous page is released, as when the window takes a page
    }
    peakMiB = (StatusKiB("VmHWM") - before) / 1024;
    std::this_thread::sleep_for(kSpareBlockLifetime + std::chrono::seconds(1));
    steadyMiB = (StatusKiB("VmRSS") - before) / 1024;
  }
  state.counters["picture_MiB"] = pictureMiB;
  state.counters["steady_growth_MiB"] = steadyMiB;
  state.counters["steady_pictures"] = steadyMiB / pictureMiB;
  state.counters["peak_growth_MiB"] = peakMiB;
  state.counters["peak_pictures"] = peakMiB / pictureMiB;
}

// Argument: 0 PNG, 1 JPEG. One iteration: the first load of a process maps the page buffer.
BENCHMARK(BM_SteadyMemoryAfterTenPages)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TallPagePeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
