// Orvani's page cycle against orvani-render over a slow link: the fetch thread (page request,
// picture GET, decoding) talks to the server through the link simulator, on a documentation-like
// page of the local test site (tests/data/testsite/docs.html) in a 1182 x 791 view, PNG.
//
// Each benchmark is one interaction at one link speed, with a 100 ms round trip:
//   Type10     ten characters typed into the search field, one request each (figures per key)
//   Click      a click on a link to another page
//   ReGet      the picture of an unchanged page asked again
//   PageDown   the next screen of the page
//   CursorDown the cursor-down key (a small scroll)
//   FullHeight the whole page as one picture (h=0)
// Counters, per request: up_bytes and down_bytes on the wire (HTTP headers included) and ms from
// the start of the request to the result handed to the window; first_rows_ms (of the last step)
// to the first rows of the picture handed to the window while it arrived (-1: none before the
// result). The page is
// loaded over an unlimited link before each measured step, so that each starts from the same
// state.
// Run:
//   build/bench/render_slowlink_bench
//   build/bench/render_slowlink_bench --benchmark_filter='/1000'   # one speed only
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "protocol/pagedata.h"
#include "protocol/picturearrival.h"
#include "render/renderserver.h"
#include "support/fetchharness.h"
#include "support/linksimulator.h"
#include "support/testsite.h"

namespace orvani {
namespace {

using TClock = std::chrono::steady_clock;

constexpr int kViewWidth = 1182;
constexpr int kViewHeight = 791;

struct TBenchSetup {
  TBenchSetup() {
    render::TRenderOptions options;
    options.Port = 0;
    server = std::make_unique<render::TRenderServer>(options);
    server->Start();
    link = std::make_unique<test::TLinkSimulator>(server->Port(), test::TLinkParams{0, 0, 0});
    test::TFetchHarness::UseServer(link->Url(), "");
  }
  test::TTestSite site;
  std::unique_ptr<render::TRenderServer> server;
  std::unique_ptr<test::TLinkSimulator> link;
};

TBenchSetup& Setup() {
  static TBenchSetup setup;
  return setup;
}

// What one measured step cost.
struct TStepCost {
  uint64_t Up = 0;
  uint64_t Down = 0;
  double Ms = 0;
  double FirstRowsMs = -1; // -1: no rows were shown before the result
  bool Ok = false;
};

// The client's page: the last picture delivered, as the window keeps it in CurrentPage.
class TClientPage {
public:
  explicit TClientPage(test::TFetchHarness& harness) : harness_(harness) {}

  std::unique_ptr<TPageData> FormRequest(const std::string& url, int height,
                                         const std::string& name = "",
                                         const std::string& value = "") const {
    auto rec = std::make_unique<TPageData>();
    // As GetFormSettings: no URL means the current page's.
    rec->FormSettings = {{"url", url.empty() && current_ ? current_->Url : url},
                         {"w", std::to_string(kViewWidth)},
                         {"h", std::to_string(height)},
                         {"mh", std::to_string(kViewHeight)},
                         {"z", "1.0"},
                         {"t", "png"},
                         {"c", "256"},
                         {"lang", "en"}};
    if (!name.empty()) {
      rec->FormSettings.push_back({name, value});
    }
    return rec;
  }

  std::unique_ptr<TPageData> ClickRequest(int x, int y) const {
    auto rec = std::make_unique<TPageData>();
    rec->IsPosRequest = true;
    rec->MapPath = current_ ? current_->MapPath : "";
    rec->X1 = rec->X2 = x;
    rec->Y1 = rec->Y2 = y;
    return rec;
  }

  // Runs the request and takes its page over as the current one when it succeeded.
  bool Run(std::unique_ptr<TPageData> rec) {
    test::TFetchResult result = harness_.Fetch(*rec, std::chrono::seconds(120));
    if (!result.Success) {
      error_ = result.ErrorText.empty() ? "request failed" : result.ErrorText;
      return false;
    }
    current_ = std::move(rec);
    return true;
  }

  const TPageData* Current() const { return current_.get(); }
  const std::string& Error() const { return error_; }

private:
  test::TFetchHarness& harness_;
  std::unique_ptr<TPageData> current_;
  std::string error_;
};

TStepCost Measure(test::TLinkSimulator& link, TClientPage& page, std::unique_ptr<TPageData> rec) {
  link.ResetCounters();
  const auto start = TClock::now();
  TStepCost cost;
  // The first rows of the picture handed to the window while it arrives.
  OnPictureRows = [&](const TArrivingRows&) {
    if (cost.FirstRowsMs < 0) {
      cost.FirstRowsMs = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    }
  };
  cost.Ok = page.Run(std::move(rec));
  OnPictureRows = nullptr;
  cost.Ms = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
  cost.Up = link.BytesUp();
  cost.Down = link.BytesDown();
  return cost;
}

enum class TInteraction { Type10, Click, ReGet, PageDown, CursorDown, FullHeight };

void BM_Interaction(benchmark::State& state, TInteraction what) {
  TBenchSetup& setup = Setup();
  test::TLinkSimulator& link = *setup.link;
  const test::TLinkParams slow{static_cast<uint64_t>(state.range(0)) * 1000,
                               static_cast<uint64_t>(state.range(0)) * 1000, 100};
  const std::string docs = setup.site.Url("docs.html");
  TStepCost total;
  int steps = 0;
  for (auto _ : state) {
    test::TFetchHarness harness;
    TClientPage page(harness);
    link.SetParams({0, 0, 0});
    bool ready = page.Run(page.FormRequest(docs, kViewHeight));
    if (ready && what == TInteraction::Type10) {
      ready = page.Run(page.ClickRequest(120 + 260, 32)); // focus the search field
    }
    if (!ready) {
      state.SkipWithError(page.Error().c_str());
      break;
    }
    link.SetParams(slow);
    auto add = [&](const TStepCost& cost) {
      total.Up += cost.Up;
      total.Down += cost.Down;
      total.Ms += cost.Ms;
      total.Ok = cost.Ok;
      total.FirstRowsMs = cost.FirstRowsMs; // of the last step
      ++steps;
    };
    switch (what) {
    case TInteraction::Type10:
      for (const char c : std::string("harbourman")) {
        add(Measure(link, page, page.FormRequest("", kViewHeight, "k", std::string(1, c))));
      }
      break;
    case TInteraction::Click:
      add(Measure(link, page, page.ClickRequest(800, 26)));
      break;
    case TInteraction::ReGet:
      add(Measure(link, page, page.FormRequest("", kViewHeight, "Fn", "St")));
      break;
    case TInteraction::PageDown:
      add(Measure(link, page, page.FormRequest("", kViewHeight, "Fn", "Pd")));
      break;
    case TInteraction::CursorDown:
      add(Measure(link, page, page.FormRequest("", kViewHeight, "Fn", "v")));
      break;
    case TInteraction::FullHeight:
      add(Measure(link, page, page.FormRequest(docs, 0)));
      break;
    }
    if (!total.Ok) {
      state.SkipWithError(page.Error().c_str());
      break;
    }
    state.SetIterationTime(total.Ms / 1000.0);
  }
  if (steps > 0) {
    state.counters["up_bytes"] = static_cast<double>(total.Up) / steps;
    state.counters["down_bytes"] = static_cast<double>(total.Down) / steps;
    state.counters["ms"] = total.Ms / steps;
    state.counters["first_rows_ms"] = total.FirstRowsMs;
  }
}

// Link speeds in kbit/s.
void Speeds(benchmark::internal::Benchmark* b) {
  b->Arg(250)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Interaction, Type10, TInteraction::Type10)->Apply(Speeds);
BENCHMARK_CAPTURE(BM_Interaction, Click, TInteraction::Click)->Apply(Speeds);
BENCHMARK_CAPTURE(BM_Interaction, ReGet, TInteraction::ReGet)->Apply(Speeds);
BENCHMARK_CAPTURE(BM_Interaction, PageDown, TInteraction::PageDown)->Apply(Speeds);
BENCHMARK_CAPTURE(BM_Interaction, CursorDown, TInteraction::CursorDown)->Apply(Speeds);
BENCHMARK_CAPTURE(BM_Interaction, FullHeight, TInteraction::FullHeight)->Apply(Speeds);

} // namespace
} // namespace orvani

BENCHMARK_MAIN();
