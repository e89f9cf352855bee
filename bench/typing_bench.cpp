// Typing on a slow link: 40 characters typed on the page at 10 keys per second, each sent as
// typed, against a server double that answers every page request 300 ms after it arrived. The
// page cycle keeps what arrives while a request runs and joins the text, so the keys cost a few
// requests, one at a time, and the page's field ends with exactly the 40 characters.
//
// Counters: requests (page requests for the keys, at most 15 wanted), in_flight (the most page
// requests the server was answering at once, 1 wanted), field_ok (1 when the text the server was
// sent, joined in order, is the typed text).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/session.h"
#include "browser/pageloads.h"
#include "platform/os/guiqueue.h"
#include "settings/prefsunit.h"
#include "support/fetchharness.h"
#include "support/scratchdir.h"
#include "support/wrpserverdouble.h"

namespace orvani {
namespace {

using test::TFetchHarness;
using test::TWrpServerDouble;

constexpr int kKeys = 40;
constexpr auto kKeyInterval = std::chrono::milliseconds(100); // 10 keys per second
constexpr auto kAnswerDelay = std::chrono::milliseconds(300);

struct TQuietView : TPageLoadView {
  int32_t PageViewWidth() const override { return 640; }
  int32_t PageViewHeight() const override { return 400; }
  bool DownloadBarShown() const override { return false; }
  int32_t DownloadBarHeight() const override { return 0; }
  bool StatusBarShown() const override { return true; }
  int32_t StatusBarHeight() const override { return 20; }
  std::string GetZoom() const override { return "1.0"; }
  std::string CurrentPageUrl() const override { return ""; }
  TScreenRef Screen() const override { return nullptr; }
  void EnterLoadingState() override {}
  void AutoHideStatus(bool) override {}
  void SetStatusText(const std::string&) override {}
};

// The text of the "k" fields the server was sent, in order, and how many page requests carried
// an action field.
void SentText(const TWrpServerDouble& server, std::string& text, size_t& requests) {
  text.clear();
  requests = 0;
  for (const auto& request : server.Requests()) {
    if (request.Method != "POST") {
      continue;
    }
    const auto fields = test::FormFieldsOf(request);
    if (!fields.empty() && fields.back().first == "k") {
      text += fields.back().second;
      ++requests;
    }
  }
}

void BM_TypingOnASlowLink(benchmark::State& state) {
  const std::string typed = "the quick brown fox jumps over a lazy do"; // kKeys characters
  size_t requests = 0;
  bool fieldOk = false;
  size_t inFlight = 0;
  for (auto _ : state) {
    TWrpServerDouble server;
    server.Configure([](test::TWrpDoubleConfig& c) { c.PageDelay = kAnswerDelay; });
    TFetchHarness harness;
    TFetchHarness::UseServer(server.BaseUrl(), "");
    test::TScratchDir dir;
    TGeneralPrefs prefs(dir / "Orvani.ini");
    TQuietView view;
    TPageLoads loads(view, prefs);
    loads.OnResult = [&loads](TPageResult& result) {
      loads.TakeResult(result);
      loads.EndLoad();
      loads.SendQueued(); // as the window does once it has shown the result
    };
    loads.Start(TPageAsk::Form("", "", "https://typing.example/"));
    harness.PumpUntil([&] { return !loads.Running(); });

    const auto start = std::chrono::steady_clock::now();
    for (int key = 0; key < kKeys; ++key) {
      const auto due = start + key * kKeyInterval;
      harness.PumpUntil([&] { return std::chrono::steady_clock::now() >= due; });
      loads.Send(TPageAsk::Form("k", typed.substr(key, 1), ""));
    }
    harness.PumpUntil([&] { return !loads.Running() && loads.Queue().Empty(); });

    std::string text;
    SentText(server, text, requests);
    fieldOk = text == typed;
    inFlight = server.MostPagesInFlight();
  }
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["in_flight"] = static_cast<double>(inFlight);
  state.counters["field_ok"] = fieldOk ? 1 : 0;
  if (!fieldOk || inFlight > 1 || requests > 15) {
    state.SkipWithError("the typed text did not arrive whole in at most 15 single requests");
  }
}
BENCHMARK(BM_TypingOnASlowLink)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
