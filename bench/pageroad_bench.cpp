// The whole road of a page on loopback, against the rendering-server double: the form POST, the
// HTML answer, the picture GET into a temporary file and its decoding, for a 1024x768 and a
// 1280x16384 picture. The baseline fetches the same two resources with plain libcurl easy calls
// (the picture into a file, as the fetch thread does) and decodes the file with the format
// library's own simple reader (libpng's simplified API, TurboJPEG). Pictures are PNG and JPEG of
// a synthetic rendered page. Goal: the page road within 1.2 times the baseline.
//
//   build/bench/pageroad_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/os/drawers.h"
#include "protocol/formbody.h"
#include "protocol/networkthread.h"
#include "support/fetchharness.h"
#include "support/wrpserverdouble.h"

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

TWrpServerDouble& ServerFor(int width, int height) {
  static TWrpServerDouble small, tall;
  static bool configured = false;
  if (!configured) {
    configured = true;
    small.Configure([](auto& c) {
      c.PictureWidth = 1024;
      c.PictureHeight = 768;
    });
    tall.Configure([](auto& c) {
      c.PictureWidth = 1280;
      c.PictureHeight = 16384;
    });
    // Made once, outside the measurement.
    for (auto format : {test::TPictureFormat::Png, test::TPictureFormat::Jpeg}) {
      small.PictureBytes(format);
      tall.PictureBytes(format);
    }
  }
  return width == 1024 && height == 768 ? small : tall;
}

void BM_PageRoad(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const test::TPictureFormat format = FormatOf(state.range(2));
  TWrpServerDouble& server = ServerFor(width, height);
  TFetchHarness harness;
  TFetchHarness::UseServer(server.BaseUrl(), "");
  size_t pictureBytes = server.PictureBytes(format).size();
  for (auto _ : state) {
    auto rec = std::make_unique<TPageData>();
    rec->FormSettings = BenchFields(format);
    const size_t before = harness.Results().size();
    StartNetworkThread(rec.get());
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

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The format library's own simplest way from a file to 32-bit pixels.
bool DecodeWithLibrary(test::TPictureFormat format, const std::string& file,
                       std::vector<uint32_t>& pixels, int& width, int& height) {
  if (format == test::TPictureFormat::Png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
      return false;
    }
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(static_cast<size_t>(image.width) * image.height);
    bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return ok;
  }
  std::string jpeg = ReadWholeFile(file);
  tjhandle handle = tjInitDecompress();
  int subsampling = 0;
  int colorspace = 0;
  auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  bool ok = tjDecompressHeader3(handle, data, jpeg.size(), &width, &height, &subsampling,
                                &colorspace) == 0;
  if (ok) {
    pixels.resize(static_cast<size_t>(width) * height);
    ok = tjDecompress2(handle, data, jpeg.size(), reinterpret_cast<unsigned char*>(pixels.data()),
                       width, 0, height, TJPF_BGRA, TJFLAG_FASTDCT) == 0;
  }
  tjDestroy(handle);
  return ok;
}

void BM_CurlAndLibraryDecode(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const test::TPictureFormat format = FormatOf(state.range(2));
  TWrpServerDouble& server = ServerFor(width, height);
  size_t pictureBytes = server.PictureBytes(format).size();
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

    std::vector<uint32_t> pixels;
    int decodedWidth = 0;
    int decodedHeight = 0;
    if (rc != CURLE_OK || !DecodeWithLibrary(format, file, pixels, decodedWidth, decodedHeight)) {
      state.SkipWithError("baseline picture failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
    if (decodedWidth != width || decodedHeight != height) {
      state.SkipWithError("baseline picture has the wrong size");
      break;
    }
  }
  curl_slist_free_all(headers);
  unlink(file.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pictureBytes));
}

// Arguments: width, height, format (0 PNG, 1 JPEG).
BENCHMARK(BM_PageRoad)
    ->ArgsProduct({{1024}, {768}, {0, 1}})
    ->ArgsProduct({{1280}, {16384}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CurlAndLibraryDecode)
    ->ArgsProduct({{1024}, {768}, {0, 1}})
    ->ArgsProduct({{1280}, {16384}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
