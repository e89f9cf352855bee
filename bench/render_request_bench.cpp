// The rendering server's whole request against Chromium's own capture, on a real page of the
// local test site: tests/data/render/encodebench/index.html at 1280 x 4096 (the page of the
// encoding benchmark). Each iteration asks the server for the page's picture again ("Fn=St", so
// no navigation) and fetches the picture, as the client does, and then, interleaved, has a
// Chromium of its own capture the same page in the same viewport with Page.captureScreenshot: in
// the asked format for PNG and JPEG (quality 85), as PNG for GIF and IFF, always with
// optimizeForSpeed (the fastest plain use). Counters, medians of the iterations: ours_ms (the
// client's page request and picture GET), chromium_ms (the plain capture, its base64 included),
// ratio (ours / chromium), and from the answer's Server-Timing header capture_ms (Chromium's
// capture inside the server), decode_ms (our decoding of a PNG capture for the palette formats),
// encode_ms (quantising and encoding).
// Run:
//   build/bench/render_request_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "platform/net/httpclient.h"
#include "protocol/formbody.h"
#include "protocol/wrphtml.h"
#include "render/base64.h"
#include "render/chromiumprocess.h"
#include "render/renderserver.h"
#include "support/testserver.h"

#include <algorithm>
#include <thread>
#include <vector>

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
    OpenOwnPage();
  }

  // Chromium's own page: the same page in the same viewport, loaded and painted.
  void OpenOwnPage() {
    TDevToolsConnection& dt = own.DevTools();
    const std::string target =
        dt.Call("Target.createTarget", {{"url", "about:blank"}}).value("targetId", "");
    session = dt.Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})
                  .value("sessionId", "");
    dt.Call("Emulation.setDeviceMetricsOverride",
            {{"width", 1280}, {"height", 4096}, {"deviceScaleFactor", 1}, {"mobile", false}},
            session);
    dt.Call("Page.navigate", {{"url", site.Url("/page.html")}}, session);
    for (int i = 0; i < 400; ++i) {
      TJson state =
          dt.Call("Runtime.evaluate",
                  {{"expression", "document.readyState"}, {"returnByValue", true}}, session);
      if (state["result"].value("value", "") == "complete") {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }

  // One plain capture of Chromium's own page; its bytes.
  size_t OwnCapture(const char* format) {
    TJson params = {{"format", format}, {"optimizeForSpeed", true}};
    if (std::string(format) == "jpeg") {
      params["quality"] = 85;
    }
    TJson shot = own.DevTools().Call("Page.captureScreenshot", params, session);
    return DecodeBase64(shot.value("data", "")).size();
  }

  test::TTestServer site;
  std::unique_ptr<TRenderServer> server;
  TChromiumProcess own{"/usr/bin/chromium"};
  std::string session;
};

double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

TBenchSetup& Setup() {
  static TBenchSetup setup;
  return setup;
}

double TimingOf(const std::string& header, const std::string& name) {
  const size_t at = header.find(name + ";dur=");
  return at == std::string::npos ? 0 : std::stod(header.substr(at + name.size() + 5));
}

void BM_WholeRequest(benchmark::State& state, const char* format, const char* colours,
                     const char* chromiumFormat) {
  TBenchSetup& setup = Setup();
  const std::string base = setup.server->BaseUrl();
  TFormFields fields = {{"url", setup.site.Url("/page.html")},
                        {"w", "1280"},
                        {"h", "4096"},
                        {"mh", "1000"},
                        {"z", "1.0"},
                        {"t", format},
                        {"c", colours},
                        {"lang", "en"}};
  THttpClient http;
  {
    std::ostringstream first; // loads the page once
    http.Post(base + "/", kFormContentType, BuildFormBody(fields), first);
  }
  fields.push_back({"Fn", "St"});
  std::vector<double> capture, decode, encode, ours, chromium;
  size_t bytes = 0;
  using TClock = std::chrono::steady_clock;
  auto ms = [](TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  for (auto _ : state) {
    const auto start = TClock::now();
    std::ostringstream answer;
    http.Post(base + "/", kFormContentType, BuildFormBody(fields), answer);
    const std::string timing = http.GetResponseHeader("Server-Timing");
    TWrpAnswer read = ReadWrpAnswer(answer.str());
    std::ostringstream image;
    http.Get(base + read.PicturePath, image);
    const auto ourEnd = TClock::now();
    if (http.ResponseStatusCode() != 200 || timing.empty()) {
      state.SkipWithError(("request failed: " + answer.str()).c_str());
      break;
    }
    setup.OwnCapture(chromiumFormat);
    chromium.push_back(ms(TClock::now() - ourEnd));
    ours.push_back(ms(ourEnd - start));
    capture.push_back(TimingOf(timing, "capture"));
    decode.push_back(TimingOf(timing, "decode"));
    encode.push_back(TimingOf(timing, "encode"));
    bytes = image.str().size();
  }
  state.counters["ours_ms"] = Median(ours);
  state.counters["chromium_ms"] = Median(chromium);
  state.counters["ratio"] = Median(ours) / std::max(1e-9, Median(chromium));
  state.counters["capture_ms"] = Median(capture);
  state.counters["decode_ms"] = Median(decode);
  state.counters["encode_ms"] = Median(encode);
  state.counters["picture_bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(BM_WholeRequest, png, "png", "256", "png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeRequest, jpg, "jpg", "256", "jpeg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeRequest, gif256, "gif", "256", "png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeRequest, gif16, "gif", "16", "png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeRequest, iff256, "iff", "256", "png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeRequest, iff16, "iff", "16", "png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace orvani::render

BENCHMARK_MAIN();
