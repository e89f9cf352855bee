// What orvani-render's clients cost in memory: the proportional set size (PSS, from
// /proc/<pid>/smaps_rollup) of the server's whole Chromium process tree with 1, 8 and 16 clients,
// each with its own tab (its own browser context: cookies, storage and history apart) on the
// local test site's home page. per_extra_client_mib is (PSS - PSS at one client) / (clients - 1).
// PSS shares pages among every process that maps them, other Chromiums of the machine included,
// so figures move by some MiB between runs.
// Run:
//   build/bench/render_memory_bench
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <thread>

#include "platform/net/httpclient.h"
#include "protocol/formbody.h"
#include "render/renderserver.h"
#include "support/processtree.h"
#include "support/testsite.h"

namespace orvani::render {
namespace {

double g_oneClientMib = 0;

void BM_ChromiumPss(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  test::TTestSite site;
  for (auto _ : state) {
    TRenderOptions options;
    options.Port = 0;
    for (int i = 0; i < clients; ++i) {
      options.Tokens.push_back("client" + std::to_string(i));
    }
    TRenderServer server(options);
    server.Start();
    for (const std::string& token : options.Tokens) {
      THttpClient http;
      http.SetRequestHeader("Bearer", token);
      std::ostringstream answer;
      http.Post(server.BaseUrl() + "/", kFormContentType,
                BuildFormBody({{"url", site.Url("index.html")}, {"w", "1024"}, {"h", "768"}}),
                answer);
      if (!answer.str().starts_with("<HTML>")) {
        state.SkipWithError(("no page: " + answer.str()).c_str());
        return;
      }
    }
    // What the tabs still start after their first picture (a second of quiet) is counted too.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long long pssKiB = 0;
    int processes = 0;
    for (pid_t pid : test::ProcessTree(server.BrowserPid())) {
      pssKiB += test::PssKiB(pid);
      ++processes;
    }
    const double mib = pssKiB / 1024.0;
    if (clients == 1) {
      g_oneClientMib = mib;
    }
    state.counters["pss_mib"] = mib;
    state.counters["processes"] = processes;
    if (clients > 1 && g_oneClientMib > 0) {
      state.counters["per_extra_client_mib"] = (mib - g_oneClientMib) / (clients - 1);
    }
  }
}
BENCHMARK(BM_ChromiumPss)->Arg(1)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvani::render

BENCHMARK_MAIN();
