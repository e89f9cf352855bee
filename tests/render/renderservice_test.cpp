// orvani-render as a network service under a hostile client: its memory stays bounded whatever a
// connection sends, and a well-behaved client is served while another ties up connections or
// sends requests in bulk. The hostile connections come from other loopback addresses
// (127.0.0.2 and up); the well-behaved client is 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>

#include "platform/net/httpclient.h"
#include "protocol/formbody.h"
#include "render/renderserver.h"
#include "support/hostilerenderclient.h"
#include "support/testsite.h"

namespace orvani::render {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

struct TReply {
  int Status = 0;
  std::string Body;
  TClock::duration Took{};
};

class RenderServiceTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test::RaiseOpenFileLimit();
    site_ = new test::TTestSite();
    TRenderOptions options;
    options.Port = 0;
    options.Tokens = {"alpha", "beta"};
    options.LoadTimeoutMs = 1000;
    server_ = new TRenderServer(options);
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete site_;
  }

  // A page request of the client with `token`, bounded to 60 s.
  static TReply Page(const std::string& token, const std::string& page) {
    THttpClient http;
    http.SetRequestHeader("Bearer", token);
    http.TimeoutMs = 60000;
    std::ostringstream body;
    const auto begun = TClock::now();
    try {
      http.Post(
          server_->BaseUrl() + "/", kFormContentType,
          BuildFormBody({{"url", site_->Url(page)}, {"w", "320"}, {"h", "200"}, {"t", "png"}}),
          body);
    } catch (const std::exception&) {
      return {0, "", TClock::now() - begun};
    }
    return {http.ResponseStatusCode(), body.str(), TClock::now() - begun};
  }
  static bool IsPage(const TReply& reply) {
    return reply.Status == 200 && reply.Body.starts_with("<HTML>");
  }
  static test::THostileRenderClient Attacker() {
    return test::THostileRenderClient("127.0.0.1", server_->Port());
  }

  static test::TTestSite* site_;
  static TRenderServer* server_;
};

test::TTestSite* RenderServiceTest::site_ = nullptr;
TRenderServer* RenderServiceTest::server_ = nullptr;

TEST_F(RenderServiceTest, FloodsOfBodyAndHeadersStayWithinAMemoryBound) {
  // Generous, yet far below what the floods send: each of them is 256 MiB or more.
  constexpr uint64_t kBound = 64u << 20;
  ASSERT_TRUE(IsPage(Page("alpha", "index.html"))); // the server's usual state is reached
  const uint64_t before = test::CurrentRss();
  test::ResetPeakRss();
  auto attacker = Attacker();
  auto second = std::async(std::launch::async, [&] { return attacker.ChunkedBody(256u << 20); });
  const auto chunked = attacker.ChunkedBody(256u << 20);
  const auto header = attacker.HeaderFlood(32768, 8192);
  second.get();
  const uint64_t peak = test::PeakRss();
  RecordProperty("PeakRssGrowthMiB", std::to_string((peak - std::min(peak, before)) >> 20));
  RecordProperty("HeaderFloodAnswer", header.StatusLine);
  RecordProperty("ChunkedFloodAnswer", chunked.StatusLine);
  EXPECT_LT(peak - std::min(peak, before), kBound)
      << "before " << (before >> 20) << " MiB, peak " << (peak >> 20) << " MiB";
  // Each is refused early, with an answer.
  EXPECT_LT(chunked.BytesSent, 64u << 20);
  EXPECT_TRUE(chunked.StatusLine.starts_with("HTTP/1.1 4")) << chunked.StatusLine;
  EXPECT_LT(header.BytesSent, 64u << 20);
  EXPECT_TRUE(header.StatusLine.starts_with("HTTP/1.1 4")) << header.StatusLine;
  EXPECT_TRUE(IsPage(Page("alpha", "next.html")));
}

TEST_F(RenderServiceTest, AnotherClientIsServedWhileSlowAndIdleConnectionsAreHeld) {
  auto attacker = Attacker();
  // Spread over a few addresses, as a small botnet would, so that the total counts too.
  EXPECT_GT(attacker.HoldSlowHeaders(200, 500ms, 8), 0);
  EXPECT_GT(attacker.HoldIdle(2000, 40), 0);
  const TReply reply = Page("beta", "index.html");
  EXPECT_TRUE(IsPage(reply)) << reply.Status << " " << reply.Body;
  EXPECT_LT(reply.Took, 3s) << std::chrono::duration<double>(reply.Took).count() << " s";
  RecordProperty(
      "PageWhileHeldMs",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(reply.Took).count()));
}

TEST_F(RenderServiceTest, OneClientsBulkOfSlowRequestsNeitherDelaysAnotherNorQueuesWithoutEnd) {
  // Forty requests of alpha for a page that never answers: a few wait their turn, the rest are
  // told the client is busy at once; beta is served meanwhile.
  const size_t before = site_->Server().RequestCount();
  std::vector<std::future<TReply>> bulk;
  for (int i = 0; i < 40; ++i) {
    bulk.push_back(std::async(std::launch::async, [] { return Page("alpha", "never"); }));
  }
  ASSERT_TRUE(site_->Server().WaitForRequests(before + 1, 10s)); // the first one is running
  const TReply other = Page("beta", "next.html");
  EXPECT_TRUE(IsPage(other));
  EXPECT_LT(other.Took, 3s) << std::chrono::duration<double>(other.Took).count() << " s";
  int busy = 0;
  for (auto& f : bulk) {
    const TReply r = f.get();
    busy += r.Body.find("busy") != std::string::npos;
  }
  EXPECT_GE(busy, 30);
}

TEST_F(RenderServiceTest, RequestsOfWebPagesAreRefusedAndAPersonsOwnFormPasses) {
  const std::string own = "127.0.0.1:" + std::to_string(server_->Port());
  const std::string form = "url=" + EncodeFormText(site_->Url("next.html")) + "&w=64&h=64";
  auto post = [&](const std::string& headers) {
    return "POST / HTTP/1.1\r\nHost: " + own + "\r\nBearer: beta\r\nConnection: close\r\n" +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\n" + headers + "\r\n" + form;
  };
  const std::pair<std::string, const char*> cases[] = {
      {post("Origin: http://127.0.0.1:1\r\nSec-Fetch-Site: same-site\r\n"), "HTTP/1.1 403"},
      {post("Origin: http://evil.example\r\n"), "HTTP/1.1 403"},
      {post("Sec-Fetch-Site: cross-site\r\n"), "HTTP/1.1 403"},
      {post("Origin: null\r\n"), "HTTP/1.1 403"},
      // The answer's own form, used from a browser: its own origin.
      {post("Origin: http://" + own + "\r\nSec-Fetch-Site: same-origin\r\n"), "<HTML>"},
      {post(""), "<HTML>"}, // a client sends neither
  };
  for (const auto& [raw, expected] : cases) {
    const std::string answer = test::THostileRenderClient("127.0.0.1", server_->Port()).Raw(raw);
    EXPECT_NE(answer.find(expected), std::string::npos) << raw << "\n-> " << answer.substr(0, 100);
  }
}

TEST_F(RenderServiceTest, APagesOwnPostToTheServerChangesNothing) {
  // A server without tokens, where the page's request would otherwise pass as the local client's.
  TRenderOptions options;
  options.Port = 0;
  options.LoadTimeoutMs = 3000;
  TRenderServer open(options);
  open.Start();
  const std::string page = "selfpost.html?port=" + std::to_string(open.Port());
  THttpClient http;
  auto ask = [&](const std::string& extra) {
    std::ostringstream body;
    http.Post(open.BaseUrl() + "/", kFormContentType,
              BuildFormBody({{"url", site_->Url(page)}, {"w", "320"}, {"h", "200"}}) + extra, body);
    return body.str();
  };
  std::string answer = ask("");
  const auto deadline = TClock::now() + 10s;
  while (answer.find("<TITLE>WRP Test Site Self Post</TITLE>") != std::string::npos &&
         TClock::now() < deadline) {
    answer = ask("&Fn=St"); // the same page again, until its request has settled
  }
  // The page's fetch failed in the browser, and the client's tab still shows the page.
  EXPECT_NE(answer.find("<TITLE>WRP Blocked</TITLE>"), std::string::npos) << answer;
  for (const auto& request : site_->Server().Requests()) {
    EXPECT_NE(request.Path, "/form.html") << "the tab was navigated by its page";
  }
}

// Last: it stops the server the tests share.
TEST_F(RenderServiceTest, StopAnswersARunningRequestAtOnceAndEndsWithinSeconds) {
  const size_t before = site_->Server().RequestCount();
  auto running = std::async(std::launch::async, [] { return Page("alpha", "never"); });
  ASSERT_TRUE(site_->Server().WaitForRequests(before + 1, 10s));
  const auto begun = TClock::now();
  server_->Stop();
  EXPECT_LT(TClock::now() - begun, 5s);
  const TReply reply = running.get();
  EXPECT_NE(reply.Body.find("stopping"), std::string::npos) << reply.Status << " " << reply.Body;
  EXPECT_LT(reply.Took, 5s);
}

} // namespace
} // namespace orvani::render
