// How long THttpClient::Terminate takes to end a transfer stalled on a server that sends nothing:
// from the Terminate call until the GET has returned with its error on the worker thread.
#include "platform/net/httpclient.h"

#include "support/testcerts.h"
#include "support/testserver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using orvani::THttpClient;
using orvani::THttpError;
using orvani::test::TScriptedAnswer;
using orvani::test::TTestServer;

// Each iteration runs one GET on a worker thread, waits until the server holds it, then calls
// Terminate from this thread; the reported time runs from that call to the worker's own end stamp.
void BM_TerminateStalledTransfer(benchmark::State& state, bool stallInBody, bool https) {
  orvani::test::UseTestServices();
  std::unique_ptr<TTestServer> owned =
      https ? std::make_unique<TTestServer>(orvani::test::SharedServerIdentity())
            : std::make_unique<TTestServer>();
  TTestServer& server = *owned;
  TScriptedAnswer answer = TScriptedAnswer::Text(std::string(100000, 'b'));
  if (stallInBody) {
    // The body is 100000 bytes, so a stall after 1000 leaves the client waiting for the other
    // 99000.
    answer.StallAfterBodyBytes = 1000;
  } else {
    answer.StallBeforeAnswer = true;
  }
  server.Answer("GET", "/stall", answer);
  const std::string url = server.Url("/stall", orvani::test::kTestHost);

  // Held answers stay held until the server stops, so the n-th transfer is stalled once n are.
  size_t transfers = 0;
  for (auto _ : state) {
    ++transfers;
    // The worker captures these locals by reference, so it has to be joined before the iteration's
    // scope ends.
    THttpClient client;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::chrono::steady_clock::time_point endTime;
    std::thread worker([&] {
      std::ostringstream out;
      try {
        client.Get(url, out);
      } catch (const THttpError&) {
      }
      std::lock_guard<std::mutex> lock(mutex);
      // Stamped on the worker, so that waking and joining it do not count towards the measured
      // time.
      endTime = std::chrono::steady_clock::now();
      done = true;
      ended.notify_one();
    });
    if (!server.WaitForStalled(transfers, std::chrono::seconds(10))) {
      state.SkipWithError("the request never reached the server");
      client.Terminate();
      // Leaving the loop with the thread still joinable would end the program through
      // std::terminate.
      worker.join();
      break;
    }
    auto start = std::chrono::steady_clock::now();
    client.Terminate();
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The predicate covers a worker that has finished before this wait begins, whose
      // notification would otherwise be missed.
      ended.wait(lock, [&] { return done; });
    }
    worker.join();
    state.SetIterationTime(std::chrono::duration<double>(endTime - start).count());
  }
}

// The two flags are stallInBody and https, in that order.
BENCHMARK_CAPTURE(BM_TerminateStalledTransfer, BeforeAnswer, false, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(BM_TerminateStalledTransfer, InTheBody, true, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(BM_TerminateStalledTransfer, HttpsInTheBody, true, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

} // namespace

BENCHMARK_MAIN();
