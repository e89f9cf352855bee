// The rendering server's whole request against Chromium's own capture, on a real page of the
// local test site: tests/data/render/encodebench/index.html at 1280 x 4096 (the page of the
// encoding benchmark). Each iteration asks the server for the page's picture again ("Fn=St", so
// no navigation) and fetches the picture, as the client does. The counters come from the answer's
// Server-Timing header: capture_ms (Chromium's Page.captureScreenshot), decode_ms (our decoding of
// that PNG; none for PNG, which is passed on as Chromium made it), encode_ms (quantising and
// encoding), server_ms (the whole request inside the server). The wall time of an iteration is
// the client's: the page request and the picture's GET.
// Run:
//   build/bench/render_request_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "platform/net/httpclient.h"
#include "protocol/formbody.h"
#include "protocol/wrphtml.h"
#include "render/renderserver.h"
#include "support/testserver.h"

#include <fstream>
#include <iterator>

namespace orvani::render {
namespace {

struct TBenchSetup {
  TBenchSetup() {
    std::ifstream in(std::string(ORVANI_TEST_DATA_DIR) + "/render/encodebench/index.html");
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    site.Answer("GET", "/page.html", test::TScriptedAnswer::Text(page, "text/html"));
    TRenderOptions options;
    options.Port = 0;
    server = std::make_unique<TRenderServer>(options);
    server->Start();
  }
  test::TTestServer site;
  std::unique_ptr<TRenderServer> server;
};

TBenchSetup& Setup() {
  static TBenchSetup setup;
  return setup;
}

double TimingOf(const std::string& header, const std::string& name) {
  const size_t at = header.find(name + ";dur=");
  return at == std::string::npos ? 0 : std::stod(header.substr(at + name.size() + 5));
}

void BM_WholeRequest(benchmark::State& state, const char* format) {
  TBenchSetup& setup = Setup();
  const std::string base = setup.server->BaseUrl();
  TFormFields fields = {{"url", setup.site.Url("/page.html")},
                        {"w", "1280"},
                        {"h", "4096"},
                        {"mh", "1000"},
                        {"z", "1.0"},
                        {"t", format},
                        {"c", "256"},
                        {"lang", "en"}};
  THttpClient http;
  {
    std::ostringstream first; // loads the page once
    http.Post(base + "/", kFormContentType, BuildFormBody(fields), first);
  }
  fields.push_back({"Fn", "St"});
  double capture = 0, decode = 0, encode = 0, server = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream answer;
    http.Post(base + "/", kFormContentType, BuildFormBody(fields), answer);
    const std::string timing = http.GetResponseHeader("Server-Timing");
    TWrpAnswer read = ReadWrpAnswer(answer.str());
    std::ostringstream image;
    http.Get(base + read.PicturePath, image);
    if (http.ResponseStatusCode() != 200 || timing.empty()) {
      state.SkipWithError(("request failed: " + answer.str()).c_str());
      break;
    }
    capture += TimingOf(timing, "capture");
    decode += TimingOf(timing, "decode");
    encode += TimingOf(timing, "encode");
    server += TimingOf(timing, "total");
    bytes = image.str().size();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["capture_ms"] = capture / n;
  state.counters["decode_ms"] = decode / n;
  state.counters["encode_ms"] = encode / n;
  state.counters["server_ms"] = server / n;
  state.counters["picture_bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(BM_WholeRequest, png, "png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeRequest, jpg, "jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeRequest, gif256, "gif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeRequest, iff256, "iff")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace orvani::render

BENCHMARK_MAIN();
