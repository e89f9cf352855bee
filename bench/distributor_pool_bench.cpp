// The rendering service on this machine: orvani-distributor with 1, 2 and 3 local orvani-render
// nodes. Three measures per pool size:
//   BM_SessionStarts  a session started and ended (PUT, then DELETE) per iteration, one client
//                     after another: the distributor's own work and the nodes' token calls.
//   BM_PageRequests   four clients per node, each with its own session and tab, ask their node
//                     for a 640 x 480 PNG of a local page again ("Fn=St") and fetch the picture,
//                     all at once; items are pages. One node is the yardstick: the distributor is
//                     not on a page's road, so the pool should scale with its nodes.
//                     memory_per_session_MiB: the nodes' memory as they report it (PSS of each
//                     server and its Chromium, renderers included) after those requests, less
//                     the memory before the tabs were opened, per session.
// Run:
//   build/bench/distributor_pool_bench --benchmark_min_time=3
#include <benchmark/benchmark.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "distributor/nodeclient.h"
#include "platform/net/httpclient.h"
#include "protocol/formbody.h"
#include "protocol/wrphtml.h"
#include "support/childprocess.h"
#include "support/testserver.h"

extern char** environ;

namespace orvani::distributor {
namespace {

constexpr const char* kAccessToken = "bench-access-token";
constexpr const char* kSecret = "bench-node-secret-0123456789";
constexpr int kClientsPerNode = 4;

struct TPool {
  explicit TPool(int nodes) {
    std::ofstream(tokenFile) << kAccessToken << "\n";
    std::vector<std::string> environment = {std::string("ORVANI_NODE_SECRET=") + kSecret};
    for (char** e = environ; *e != nullptr; ++e) {
      environment.emplace_back(*e);
    }
    process = std::make_unique<test::TChildProcess>(
        ORVANI_DISTRIBUTOR_EXE,
        std::vector<std::string>{"--local", std::to_string(nodes), "--render", ORVANI_RENDER_EXE,
                                 "--port", "0", "--access-token-file", tokenFile},
        environment);
    if (!process->WaitForOutput("orvani-distributor listening on", std::chrono::minutes(2))) {
      throw std::runtime_error("the pool did not start: " + process->Output());
    }
    const std::string output = process->Output();
    std::smatch m;
    std::regex_search(output, m, std::regex("orvani-distributor listening on (http://[0-9.:]+)"));
    url = m[1];
    const std::regex interface("interface (http://[0-9.:]+), clients");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), interface);
         it != std::sregex_iterator(); ++it) {
      interfaces.push_back((*it)[1]);
    }
    site.Answer(
        "GET", "/page.html",
        test::TScriptedAnswer::Text(
            "<html><body><h1>Bench</h1><p>A trivial local page.</p></body></html>", "text/html"));
  }

  int64_t Memory() const {
    int64_t total = 0;
    for (const std::string& i : interfaces) {
      total += TNodeClient(i, kSecret, 5000).Load().MemoryBytes;
    }
    return total;
  }

  const std::string tokenFile = "/tmp/orvani-pool-bench-token-" + std::to_string(getpid());
  std::unique_ptr<test::TChildProcess> process;
  std::string url;
  std::vector<std::string> interfaces;
  test::TTestServer site;
};

TPool& PoolOf(int nodes) {
  static std::unique_ptr<TPool> pool;
  static int size = 0;
  if (size != nodes) {
    pool.reset(); // the old pool's nodes end first
    pool = std::make_unique<TPool>(nodes);
    size = nodes;
  }
  return *pool;
}

// A PUT or DELETE of the distributor protocol; the answer body.
std::string Distributor(const std::string& url, const std::string& method, const std::string& id,
                        int& status) {
  THttpClient http;
  http.SetRequestHeader("Bearer", kAccessToken);
  http.SetRequestHeader("User-Agent", id);
  std::ostringstream out;
  if (method == "PUT") {
    http.Put(url, "", "ssl=0", out);
  } else {
    http.Delete(url, out);
  }
  status = http.ResponseStatusCode();
  return out.str();
}

void BM_SessionStarts(benchmark::State& state) {
  TPool& pool = PoolOf(static_cast<int>(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    const std::string id = "bench client " + std::to_string(++n);
    int status = 0;
    Distributor(pool.url, "PUT", id, status);
    if (status != 202) {
      state.SkipWithError(("start answered " + std::to_string(status)).c_str());
      break;
    }
    Distributor(pool.url, "DELETE", id, status);
  }
  state.SetItemsProcessed(state.iterations());
}

struct TPageClient {
  std::string Address, Token, PicturePath;
  THttpClient Http;
};

// One page request of a client and the GET of its picture; false when either failed.
bool RequestPage(TPageClient& client, const std::string& pageUrl, bool again) {
  TFormFields fields = {{"url", pageUrl}, {"w", "640"}, {"h", "480"}, {"mh", "480"},
                        {"z", "1.0"},     {"t", "png"}, {"c", "16"},  {"lang", "en"}};
  if (again) {
    fields.push_back({"Fn", "St"});
  }
  std::ostringstream answer;
  client.Http.Post("http://" + client.Address + "/", kFormContentType, BuildFormBody(fields),
                   answer);
  const TWrpAnswer read = ReadWrpAnswer(answer.str());
  std::ostringstream picture;
  client.Http.Get("http://" + client.Address + read.PicturePath, picture);
  return client.Http.ResponseStatusCode() == 200 && !read.PicturePath.empty();
}

void BM_PageRequests(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  TPool& pool = PoolOf(nodes);
  const int64_t before = pool.Memory();
  std::vector<std::unique_ptr<TPageClient>> clients;
  const std::string pageUrl = pool.site.Url("/page.html");
  for (int i = 0; i < kClientsPerNode * nodes; ++i) {
    auto client = std::make_unique<TPageClient>();
    int status = 0;
    const std::string body =
        Distributor(pool.url, "PUT", "page client " + std::to_string(i), status);
    const size_t u = body.find("<wrpUrl>"), t = body.find("<token>");
    client->Address = body.substr(u + 8, body.find("</wrpUrl>") - u - 8);
    client->Token = body.substr(t + 7, body.find("</token>") - t - 7);
    client->Http.SetRequestHeader("Bearer", client->Token);
    if (status != 202 || !RequestPage(*client, pageUrl, false)) {
      state.SkipWithError("a client could not start");
      return;
    }
    clients.push_back(std::move(client));
  }
  bool failed = false;
  for (auto _ : state) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (auto& client : clients) {
      threads.emplace_back(
          [&, c = client.get()] { failures += RequestPage(*c, pageUrl, true) ? 0 : 1; });
    }
    for (std::thread& t : threads) {
      t.join();
    }
    if (failures > 0) {
      failed = true;
      state.SkipWithError("a page request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(clients.size()));
  const int64_t with = pool.Memory(); // after the requests: what the tabs hold while in use
  state.counters["memory_per_session_MiB"] =
      static_cast<double>(with - before) / clients.size() / (1 << 20);
  for (size_t i = 0; i < clients.size() && !failed; ++i) {
    int status = 0;
    Distributor(pool.url, "DELETE", "page client " + std::to_string(i), status);
  }
}

BENCHMARK(BM_SessionStarts)->ArgName("nodes")->Arg(1)->Arg(2)->Arg(3)->UseRealTime();
BENCHMARK(BM_PageRequests)
    ->ArgName("nodes")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace orvani::distributor

BENCHMARK_MAIN();
