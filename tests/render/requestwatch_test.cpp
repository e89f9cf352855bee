// The rule for a loaded page's own requests against event sequences of the shapes Chromium sends
// (requestWillBeSent with the request's type, a redirect under the same id, loadingFinished and
// loadingFailed), with times of the test's own.
#include "render/requestwatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvani::render {
namespace {

using namespace std::chrono_literals;
using TClock = TRequestWatch::TClock;

constexpr auto kSpan = 100ms;

struct TStep {
  int AtMs;
  const char* Method;
  const char* Id;
  const char* Type = "Fetch";
  bool Redirect = false;
};

TJson Params(const TStep& step) {
  TJson params = {{"requestId", step.Id}, {"type", step.Type}};
  if (step.Redirect) {
    params["redirectResponse"] = TJson::object();
  }
  return params;
}

struct TCase {
  const char* Name;
  std::vector<TStep> Steps; // after the action began at 0 ms
  int AskedAtMs;
  bool Quiet;
};

TEST(RequestWatch, QuietOnlyOnceTheRequestsSinceTheActionHaveEndedForTheSpan) {
  const TCase cases[] = {
      {"nothing asked, at once after the span", {}, 100, true},
      {"nothing asked, within the span", {}, 99, false},
      {"a fetch running", {{10, "Network.requestWillBeSent", "1"}}, 5000, false},
      {"a fetch ended just now",
       {{10, "Network.requestWillBeSent", "1"}, {400, "Network.loadingFinished", "1"}},
       450,
       false},
      {"a fetch ended a span ago",
       {{10, "Network.requestWillBeSent", "1"}, {400, "Network.loadingFinished", "1"}},
       500,
       true},
      {"a failed fetch ends too",
       {{10, "Network.requestWillBeSent", "1"}, {20, "Network.loadingFailed", "1"}},
       120,
       true},
      {"one of two still running",
       {{10, "Network.requestWillBeSent", "1"},
        {20, "Network.requestWillBeSent", "2"},
        {30, "Network.loadingFinished", "1"}},
       5000,
       false},
      {"a redirect goes on under its id",
       {{10, "Network.requestWillBeSent", "1"},
        {20, "Network.requestWillBeSent", "1", "Fetch", true},
        {30, "Network.loadingFinished", "1"}},
       130,
       true},
      {"navigations and event streams are not counted",
       {{10, "Network.requestWillBeSent", "d", "Document"},
        {20, "Network.requestWillBeSent", "e", "EventSource"}},
       120,
       true},
      {"the end of a request it never counted changes nothing",
       {{10, "Network.requestWillBeSent", "d", "Document"}, {90, "Network.loadingFinished", "d"}},
       100,
       true},
  };
  for (const TCase& c : cases) {
    const TClock::time_point begun{};
    TRequestWatch watch;
    watch.BeginAction(begun);
    for (const TStep& step : c.Steps) {
      watch.Event(step.Method, Params(step), begun + std::chrono::milliseconds(step.AtMs));
    }
    EXPECT_EQ(watch.QuietFor(kSpan, begun + std::chrono::milliseconds(c.AskedAtMs)), c.Quiet)
        << c.Name;
  }
}

TEST(RequestWatch, ARequestRunningFromBeforeTheActionDoesNotHoldLaterPictures) {
  const TClock::time_point begun{};
  TRequestWatch watch;
  watch.BeginAction(begun);
  watch.Event("Network.requestWillBeSent", Params({10, "Network.requestWillBeSent", "poll"}),
              begun + 10ms);
  EXPECT_FALSE(watch.QuietFor(kSpan, begun + 10s));
  // The next action (a click) does not wait for the long poll; its end later changes nothing.
  watch.BeginAction(begun + 10s);
  EXPECT_TRUE(watch.QuietFor(kSpan, begun + 10s + kSpan));
  EXPECT_FALSE(watch.Event("Network.loadingFinished",
                           Params({0, "Network.loadingFinished", "poll"}), begun + 10s + 50ms));
  EXPECT_TRUE(watch.QuietFor(kSpan, begun + 10s + kSpan));
}

} // namespace
} // namespace orvani::render
