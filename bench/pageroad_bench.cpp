// The whole road of a page on loopback, against the rendering-server double: the form POST, the
// HTML answer, the picture GET into a temporary file and its decoding, for a 1024x768 and a
// 1280x16384 picture. The baseline fetches the same two resources with plain libcurl easy calls
// (the picture into a file, as the fetch thread does), reads the file in one read into a buffer
// it keeps, and decodes it with the fastest plain library call (libpng, TurboJPEG) into a pixel
// buffer it keeps as well. Pictures are PNG and JPEG of the real rendered page (tests/data/pages,
// the small one its top-left part; argument rendered:1) and of a synthetic page (rendered:0).
// BM_WholeProgram runs the same road through the orvani program itself (offscreen platform):
// "URL" on its scripting port, then "GETSTATUS" until it answers "Idle" after the picture was
// fetched. Build orvani first. BM_MixedHeights loads pages of changing height beside pages of one
// height, in the fetch thread:
//
//   build/bench/pageroad_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//   build/bench/pageroad_bench --benchmark_filter=MixedHeights
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "platform/os/drawers.h"
#include "platform/os/ports.h"
#include "protocol/formbody.h"
#include "protocol/networkthread.h"
#include "support/childprocess.h"
#include "support/fetchharness.h"
#include "support/libpngbaseline.h"
#include "support/programscratch.h"
#include "support/renderedpage.h"
#include "support/wrpserverdouble.h"

#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace orvani {
namespace {

using test::TFetchHarness;
using test::TWrpServerDouble;

// range(2) of a benchmark: 0 PNG, 1 JPEG.
test::TPictureFormat FormatOf(int64_t arg) {
  return arg == 0 ? test::TPictureFormat::Png : test::TPictureFormat::Jpeg;
}

TFormFields BenchFields(test::TPictureFormat format) {
  return {{"url", "https://example.com/"},
          {"w", "1024"},
          {"h", "768"},
          {"mh", "768"},
          {"z", "1.0"},
          {"t", test::PictureFormatExtension(format)},
          {"c", "256"},
          {"lang", "en"}};
}

// The rendered page (or its top-left part) in a format, as the server double serves it.
std::string RenderedPicture(test::TPictureFormat format, int width, int height) {
  const test::TRgbaImage& page = test::RenderedPageImage();
  std::vector<uint8_t> bytes;
  if (format == test::TPictureFormat::Png) {
    bytes = width == page.Width && height == page.Height
                ? test::RenderedPagePng()
                : test::EncodePng(test::CropImage(page, width, height), test::TPngKind::Rgb);
  } else {
    bytes = test::EncodeJpeg(
        width == page.Width && height == page.Height ? page : test::CropImage(page, width, height),
        85);
  }
  return std::string(bytes.begin(), bytes.end());
}

// One server per size, input kind and format, made once outside the measurement.
TWrpServerDouble& ServerFor(int width, int height, test::TPictureFormat format, bool rendered) {
  static std::map<std::tuple<int, int, int, bool>, std::unique_ptr<TWrpServerDouble>> servers;
  auto& server = servers[{width, height, static_cast<int>(format), rendered}];
  if (!server) {
    server = std::make_unique<TWrpServerDouble>();
    std::optional<std::string> body;
    if (rendered) {
      body = RenderedPicture(format, width, height);
    }
    server->Configure([&](auto& c) {
      c.PictureWidth = width;
      c.PictureHeight = height;
      c.PictureBody = body;
    });
    server->PictureBytes(format);
  }
  return *server;
}

size_t PictureSize(TWrpServerDouble& server, test::TPictureFormat format, bool rendered, int width,
                   int height) {
  return rendered ? RenderedPicture(format, width, height).size()
                  : server.PictureBytes(format).size();
}

void BM_PageRoad(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const test::TPictureFormat format = FormatOf(state.range(2));
  const bool rendered = state.range(3) != 0;
  TWrpServerDouble& server = ServerFor(width, height, format, rendered);
  TFetchHarness harness;
  TFetchHarness::UseServer(server.BaseUrl(), "");
  size_t pictureBytes = PictureSize(server, format, rendered, width, height);
  for (auto _ : state) {
    auto rec = std::make_unique<TPageData>();
    rec->FormSettings = BenchFields(format);
    const size_t before = harness.Results().size();
    harness.Start(*rec);
    harness.PumpUntil([&] { return harness.Results().size() > before; });
    const auto& result = harness.Results().back();
    if (!result.Success || rec->Width != width || rec->Height != height) {
      state.SkipWithError(("page road failed: " + result.ErrorText).c_str());
      break;
    }
    benchmark::DoNotOptimize(rec->PictureObject->Pixels().Pixels.data());
    state.PauseTiming();
    unlink(ResolvePath(rec->ImageFile).c_str());
    rec.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pictureBytes));
}

size_t ToString(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

size_t ToFile(char* data, size_t size, size_t count, void* target) {
  return fwrite(data, size, count, static_cast<FILE*>(target)) * size;
}

// The baseline's buffers, kept from page to page.
struct TBaselineBuffers {
  std::vector<uint8_t> File;
  std::vector<uint32_t> Pixels;
  std::vector<png_bytep> Rows;
};

// The whole file in one read into the kept buffer.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* in = fopen(path.c_str(), "rb");
  if (in == nullptr) {
    return false;
  }
  struct stat st {};
  bool ok = fstat(fileno(in), &st) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size)); // reuses the capacity of the last page
    ok = fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
  }
  fclose(in);
  return ok;
}

// libpng's low-level reader with the transformations to 0xAARRGGBB, into the kept buffer.
bool LibpngDecode(TBaselineBuffers& b, int& width, int& height) {
  return test::LibpngDecodeArgb(
      b.File.data(), b.File.size(), b.Rows,
      [&](int w, int h) {
        b.Pixels.resize(static_cast<size_t>(w) * h); // mapped once, then reused
        return b.Pixels.data();
      },
      width, height);
}

// The fastest plain library decode of the file, into the kept buffers.
bool DecodeWithLibrary(test::TPictureFormat format, const std::string& file, TBaselineBuffers& b,
                       int& width, int& height) {
  if (!ReadWholeFile(file, b.File)) {
    return false;
  }
  if (format == test::TPictureFormat::Png) {
    return LibpngDecode(b, width, height);
  }
  tjhandle handle = tjInitDecompress();
  int subsampling = 0;
  int colorspace = 0;
  bool ok = tjDecompressHeader3(handle, b.File.data(), b.File.size(), &width, &height, &subsampling,
                                &colorspace) == 0;
  if (ok) {
    b.Pixels.resize(static_cast<size_t>(width) * height);
    ok = tjDecompress2(handle, b.File.data(), b.File.size(),
                       reinterpret_cast<unsigned char*>(b.Pixels.data()), width, 0, height,
                       TJPF_BGRA, 0) == 0;
  }
  tjDestroy(handle);
  return ok;
}

void BM_CurlAndLibraryDecode(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const test::TPictureFormat format = FormatOf(state.range(2));
  const bool rendered = state.range(3) != 0;
  TWrpServerDouble& server = ServerFor(width, height, format, rendered);
  size_t pictureBytes = PictureSize(server, format, rendered, width, height);
  TBaselineBuffers buffers;
  const std::string base = server.BaseUrl();
  const std::string body = BuildFormBody(BenchFields(format));
  const std::string file = ResolvePath("T:bench_baseline.tmp");
  curl_slist* headers = curl_slist_append(nullptr, "User-Agent:  Orvani 0.7 arm-AROS");
  for (auto _ : state) {
    // One easy handle per page, as the fetch thread has one client per request.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_URL, base.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    CURLcode rc = curl_easy_perform(curl);
    // The picture path, found as simply as possible.
    size_t src = answer.find("SRC=\"");
    if (rc != CURLE_OK || src == std::string::npos) {
      state.SkipWithError("baseline page request failed");
      curl_easy_cleanup(curl);
      break;
    }
    std::string path = answer.substr(src + 5, answer.find('"', src + 5) - src - 5);
    FILE* out = fopen(file.c_str(), "wb");
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, (base + path).c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    rc = curl_easy_perform(curl);
    fclose(out);
    curl_easy_cleanup(curl);

    int decodedWidth = 0;
    int decodedHeight = 0;
    if (rc != CURLE_OK || !DecodeWithLibrary(format, file, buffers, decodedWidth, decodedHeight)) {
      state.SkipWithError("baseline picture failed");
      break;
    }
    benchmark::DoNotOptimize(buffers.Pixels.data());
    if (decodedWidth != width || decodedHeight != height) {
      state.SkipWithError("baseline picture has the wrong size");
      break;
    }
  }
  curl_slist_free_all(headers);
  unlink(file.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pictureBytes));
}

// One page through the fetch thread, taken over when it arrives as the window takes a page: the
// page shown before keeps the rows on screen while the next loads, and is released only then.
// Returns the milliseconds from the start of the request to the delivery, or a negative number when
// the road failed.
// Minor page faults of the whole process so far.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double LoadAndShow(TFetchHarness& harness, TWrpServerDouble& server, test::TPictureFormat format,
                   int height, std::unique_ptr<TPageData>& shown, long* faults = nullptr) {
  TFetchHarness::UseServer(server.BaseUrl(), "");
  auto rec = std::make_unique<TPageData>();
  rec->FormSettings = BenchFields(format);
  const size_t before = harness.Results().size();
  const long faultsBefore = MinorFaults();
  const auto start = std::chrono::steady_clock::now();
  harness.Start(*rec);
  if (shown && shown->PictureObject) {
    // As the window does once the request is on its way: the page shown keeps only its screen.
    shown->PictureObject->KeepRows(0, 1024);
  }
  harness.PumpUntil([&] { return harness.Results().size() > before; });
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (faults != nullptr) {
    *faults = MinorFaults() - faultsBefore;
  }
  const bool ok = harness.Results().back().Success && rec->Height == height;
  unlink(ResolvePath(rec->ImageFile).c_str());
  shown = std::move(rec);
  return ok ? ms : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Pages of changing height against pages of one height, interleaved in one run. Each iteration
// loads 1024, 4096, 16384 and 32768-row pages in turn (each timed: "mixed"), then every height
// three times in a row (the third timed: "repeated", where the page before and the one before
// that had the same height). Counters: the medians in ms and their ratio per height (goal: at
// most 1.10).
void BM_MixedHeights(benchmark::State& state) {
  const test::TPictureFormat format = FormatOf(state.range(0));
  const std::vector<int> heights = {1024, 4096, 16384, 32768};
  std::vector<TWrpServerDouble*> servers;
  for (int height : heights) {
    servers.push_back(&ServerFor(1280, height, format, false));
  }
  TFetchHarness harness;
  std::unique_ptr<TPageData> shown;
  std::vector<std::vector<double>> mixed(heights.size()), repeated(heights.size());
  std::vector<std::vector<double>> mixedFaults(heights.size()), repeatedFaults(heights.size());
  long faults = 0;
  const auto load = [&](size_t i) {
    return LoadAndShow(harness, *servers[i], format, heights[i], shown, &faults);
  };
  for (auto _ : state) {
    bool failed = false;
    for (size_t i = 0; i < heights.size(); ++i) {
      const double ms = load(i);
      failed |= ms < 0;
      mixed[i].push_back(ms);
      mixedFaults[i].push_back(static_cast<double>(faults));
    }
    for (size_t i = 0; i < heights.size(); ++i) {
      failed |= load(i) < 0 || load(i) < 0;
      const double ms = load(i);
      failed |= ms < 0;
      repeated[i].push_back(ms);
      repeatedFaults[i].push_back(static_cast<double>(faults));
    }
    if (failed) {
      state.SkipWithError("page road failed");
      break;
    }
  }
  for (size_t i = 0; i < heights.size(); ++i) {
    const std::string h = std::to_string(heights[i]);
    const double m = Median(mixed[i]), r = Median(repeated[i]);
    state.counters["mixed_" + h + "_ms"] = m;
    state.counters["repeated_" + h + "_ms"] = r;
    state.counters["ratio_" + h] = r > 0 ? m / r : 0;
    state.counters["faults_mixed_" + h] = Median(mixedFaults[i]);
    state.counters["faults_repeated_" + h] = Median(repeatedFaults[i]);
  }
}

// One orvani process per server, started once and left running; its port directory.
std::string ProgramFor(TWrpServerDouble& server) {
  static std::map<TWrpServerDouble*, std::pair<std::unique_ptr<test::TProgramScratch>,
                                               std::unique_ptr<test::TChildProcess>>>
      programs;
  auto& program = programs[&server];
  if (!program.second) {
    program.first = std::make_unique<test::TProgramScratch>();
    program.second = std::make_unique<test::TChildProcess>(
        std::string(ORVANI_BUILD_DIR) + "/src/orvani",
        std::vector<std::string>{"WRPSERVER=" + server.BaseUrl()},
        program.first->Environment({"QT_QPA_PLATFORM=offscreen"}));
  }
  return *program.first / "run/orvani-ports";
}

bool ProgramIdle(const std::string& ports) {
  try {
    return SendPortCommand("ORVANI.1", "GETSTATUS", 30000, ports).Result == "Idle";
  } catch (const std::exception&) {
    return false; // not listening yet
  }
}

void BM_WholeProgram(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const test::TPictureFormat format = FormatOf(state.range(2));
  const bool rendered = state.range(3) != 0;
  TWrpServerDouble& server = ServerFor(width, height, format, rendered);
  const std::string ports = ProgramFor(server);
  const auto started = std::chrono::steady_clock::now();
  while (!ProgramIdle(ports)) {
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(30)) {
      state.SkipWithError("orvani did not start");
      return;
    }
  }
  const std::string command =
      "URL https://example.com/road." + test::PictureFormatExtension(format);
  for (auto _ : state) {
    const size_t pictures = server.RequestsTo("/img/").size();
    SendPortCommand("ORVANI.1", command, 30000, ports);
    while (server.RequestsTo("/img/").size() == pictures || !ProgramIdle(ports)) {
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(
      state.iterations() * PictureSize(server, format, rendered, width, height)));
}

// Arguments: width, height, format (0 PNG, 1 JPEG), rendered page (1) or synthetic (0).
BENCHMARK(BM_WholeProgram)
    ->ArgNames({"w", "h", "jpeg", "rendered"})
    ->ArgsProduct({{1024}, {768}, {0, 1}, {1, 0}})
    ->ArgsProduct({{1280}, {16384}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PageRoad)
    ->ArgNames({"w", "h", "jpeg", "rendered"})
    ->ArgsProduct({{1024}, {768}, {0, 1}, {1, 0}})
    ->ArgsProduct({{1280}, {16384}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Argument: format (0 PNG, 1 JPEG); synthetic pages 1280 wide.
BENCHMARK(BM_MixedHeights)
    ->ArgNames({"jpeg"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CurlAndLibraryDecode)
    ->ArgNames({"w", "h", "jpeg", "rendered"})
    ->ArgsProduct({{1024}, {768}, {0, 1}, {1, 0}})
    ->ArgsProduct({{1280}, {16384}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
