// The link simulator relays bytes unchanged, counts them each way and never delivers them sooner
// than its bandwidth and round trip allow.
#include "support/linksimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "platform/net/httpclient.h"
#include "support/testserver.h"

namespace orvani::test {
namespace {

std::string Body(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    body[i] = static_cast<char>((i * 131) ^ (i >> 7));
  }
  return body;
}

struct TLinkCase {
  uint64_t DownBits;
  uint32_t RoundTripMs;
  size_t BodyBytes;
};

class LinkSimulatorTest : public ::testing::TestWithParam<TLinkCase> {};

// The least time the exchange can take: the body's bytes at the downward rate, and the request
// going up and the answer coming down (one round trip) on top.
TEST_P(LinkSimulatorTest, DeliversEveryByteNoSoonerThanTheLinkAllows) {
  const TLinkCase c = GetParam();
  TTestServer server;
  const std::string body = Body(c.BodyBytes);
  server.Answer("GET", "/data", TScriptedAnswer::Text(body, "application/octet-stream"));
  TLinkSimulator link(server.Port(), {c.DownBits, 0, c.RoundTripMs});

  THttpClient http;
  std::ostringstream out;
  const auto start = std::chrono::steady_clock::now();
  http.Get(link.Url("/data"), out);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(http.ResponseStatusCode(), 200);
  EXPECT_EQ(out.str(), body);
  const std::vector<TRecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_GT(link.BytesDown(), c.BodyBytes); // the body and the answer's header
  EXPECT_LT(link.BytesDown(), c.BodyBytes + 1000);
  EXPECT_GT(link.BytesUp(), 30u); // "GET /data HTTP/1.1" and the headers
  EXPECT_LT(link.BytesUp(), 1000u);
  const double leastMs =
      c.RoundTripMs + (c.DownBits == 0 ? 0.0 : c.BodyBytes * 8000.0 / c.DownBits);
  EXPECT_GE(ms, leastMs * 0.98) << "the link delivered sooner than it can";
}

INSTANTIATE_TEST_SUITE_P(Links, LinkSimulatorTest,
                         ::testing::Values(TLinkCase{1'000'000, 100, 100'000},
                                           TLinkCase{250'000, 20, 20'000},
                                           TLinkCase{0, 200, 300'000}));

TEST(LinkSimulator, CountersStartAgainAfterReset) {
  TTestServer server;
  server.Answer("GET", "/a", TScriptedAnswer::Text("hello", "text/plain"));
  TLinkSimulator link(server.Port(), {0, 0, 0});
  THttpClient http;
  std::ostringstream first, second;
  http.Get(link.Url("/a"), first);
  const uint64_t once = link.BytesDown();
  ASSERT_GT(once, 5u);
  link.ResetCounters();
  EXPECT_EQ(link.BytesDown(), 0u);
  EXPECT_EQ(link.BytesUp(), 0u);
  http.Get(link.Url("/a"), second);
  EXPECT_EQ(second.str(), "hello");
  EXPECT_EQ(link.BytesDown(), once); // the same answer again, on the kept-alive connection
}

} // namespace
} // namespace orvani::test
