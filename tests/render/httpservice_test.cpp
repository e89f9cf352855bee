// The bounded HTTP layer on its own, with routes of the test's: the limits of a request, the
// queue of a key, and stopping, seen as a client sees them on the wire.
#include "render/httpservice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "support/hostilerenderclient.h"

namespace orvani::render {
namespace {

using namespace std::chrono_literals;

// Admits requests whose "Bearer" is "ok" (else 401 before any body), queued by their "Key"
// header; "/hold" waits until released, "/gone" until its client has hung up (at most 10 s);
// everything else answers with the body's size. The paths handled are kept.
class TTestRoutes : public THttpRoutes {
public:
  THttpAdmission Admit(const THttpRequest& head) override {
    if (head.Header("Bearer") != "ok") {
      return {THttpResponse::Text(401, "no\n")};
    }
    return {std::nullopt, 1000, head.Header("Key")};
  }
  THttpResponse Handle(const THttpRequest& request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handled_.push_back(request.Path);
    }
    if (request.Path == "/gone") {
      std::unique_lock<std::mutex> lock(mutex_);
      ++holding_;
      changed_.notify_all();
      const auto bound = std::chrono::steady_clock::now() + 10s;
      while (!request.ClientGone() && std::chrono::steady_clock::now() < bound) {
        changed_.wait_for(lock, 10ms); // the flag has no signal of its own
      }
      sawGone_ = request.ClientGone();
    }
    if (request.Path == "/hold") {
      std::unique_lock<std::mutex> lock(mutex_);
      ++holding_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    }
    return THttpResponse::Text(200, "got " + std::to_string(request.Body.size()) + " " +
                                        request.Method + " " + request.Path + "?" + request.Query);
  }
  THttpResponse Refuse(THttpRefusal why, const THttpRequest&) override {
    const int status[] = {413, 503, 503};
    const char* text[] = {"too large", "busy", "stopping"};
    return THttpResponse::Text(status[static_cast<int>(why)], text[static_cast<int>(why)]);
  }
  bool WaitHolding(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return holding_ >= count; });
  }
  std::vector<std::string> Handled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handled_;
  }
  bool SawGone() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sawGone_;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int holding_ = 0;
  bool released_ = false;
  bool sawGone_ = false;
  std::vector<std::string> handled_;
};

class HttpServiceTest : public ::testing::Test {
protected:
  void Start(THttpLimits limits = {}) {
    const int fd = ListenOn("127.0.0.1", 0);
    port_ = BoundPort(fd);
    service_ = std::make_unique<THttpService>(fd, routes_, limits);
  }
  void TearDown() override {
    routes_.Release();
    service_.reset();
  }
  std::string Ask(const std::string& raw, const std::string& from = "127.0.0.2") {
    return test::THostileRenderClient("127.0.0.1", port_, from).Raw(raw, 5s);
  }
  static std::string Status(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
  }

  TTestRoutes routes_;
  std::unique_ptr<THttpService> service_;
  int port_ = 0;
};

const std::string kHead = "Host: x\r\nBearer: ok\r\nConnection: close\r\n";

TEST_F(HttpServiceTest, RequestsOutsideTheLimitsGetTheirOwnAnswers) {
  Start();
  std::string manyHeaders;
  for (int i = 0; i < 70; ++i) {
    manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  }
  const std::pair<std::string, std::string> cases[] = {
      {"GET /a/b%20c?1,2 HTTP/1.1\r\n" + kHead + "\r\n", "got 0 GET /a/b%20c?1,2"},
      {"POST /p HTTP/1.1\r\n" + kHead + "Content-Length: 5\r\n\r\nhello", "got 5 POST /p?"},
      {"POST /p HTTP/1.1\r\n" + kHead +
           "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
       "got 5 POST"},
      {"POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n", "HTTP/1.1 401"},
      {"POST /p HTTP/1.1\r\n" + kHead + "Content-Length: 1001\r\n\r\n", "HTTP/1.1 413"},
      {"POST /p HTTP/1.1\r\n" + kHead + "Transfer-Encoding: chunked\r\n\r\n3e9\r\n" +
           std::string(1001, 'x') + "\r\n0\r\n\r\n",
       ""}, // closed when it passes the limit
      {"DELETE /p HTTP/1.1\r\n" + kHead + "\r\n", "HTTP/1.1 405"},
      {"BREW /p HTTP/1.1\r\n" + kHead + "\r\n", "Allow: GET, HEAD, POST"},
      {"GET /p HTTP/1.1\r\n" + kHead + manyHeaders + "\r\n", "HTTP/1.1 431"},
      {"GET /p HTTP/1.1\r\n" + kHead + "X-Big: " + std::string(40000, 'b') + "\r\n\r\n",
       "HTTP/1.1 431"},
  };
  for (const auto& [raw, expected] : cases) {
    const std::string answer = Ask(raw);
    EXPECT_TRUE(expected.empty() ? answer.empty() : answer.find(expected) != std::string::npos)
        << raw.substr(0, 80) << "\n-> " << answer.substr(0, 200);
  }
}

TEST_F(HttpServiceTest, ConnectionsOfOneAddressAreCappedAndOthersStillServed) {
  THttpLimits limits;
  limits.MaxConnectionsPerAddress = 5;
  Start(limits);
  test::THostileRenderClient hog("127.0.0.1", port_, "127.0.0.3");
  EXPECT_EQ(hog.HoldIdle(5), 5);
  // The sixth of that address is closed without an answer; another address is served.
  EXPECT_EQ(Ask("GET /p HTTP/1.1\r\n" + kHead + "\r\n", "127.0.0.3"), "");
  EXPECT_NE(Ask("GET /p HTTP/1.1\r\n" + kHead + "\r\n", "127.0.0.4").find("got 0"),
            std::string::npos);
}

TEST_F(HttpServiceTest, AKeyRunsOneRequestAtATimeWithAFewWaitingAndTheRestBusy) {
  THttpLimits limits;
  limits.WaitingPerKey = 2;
  limits.Workers = 2;
  Start(limits);
  const std::string hold = "GET /hold HTTP/1.1\r\n" + kHead + "Key: a\r\n\r\n";
  std::vector<std::future<std::string>> held;
  held.push_back(std::async(std::launch::async, [&] { return Ask(hold); }));
  ASSERT_TRUE(routes_.WaitHolding(1));
  for (int i = 0; i < 2; ++i) {
    held.push_back(std::async(std::launch::async, [&] { return Ask(hold); }));
  }
  while (service_->Pending() < 3) {
    std::this_thread::sleep_for(5ms); // polls a state the service reports
  }
  // One more of key a is busy at once; key b runs on the other worker meanwhile.
  EXPECT_EQ(Status(Ask(hold)), "HTTP/1.1 503 Service Unavailable");
  EXPECT_NE(Ask("GET /p HTTP/1.1\r\n" + kHead + "Key: b\r\n\r\n").find("got 0"), std::string::npos);
  routes_.Release();
  for (auto& f : held) {
    EXPECT_NE(f.get().find("got 0 GET /hold"), std::string::npos);
  }
}

TEST_F(HttpServiceTest, AClientThatHangsUpIsToldAndItsWaitingRequestIsDropped) {
  Start();
  test::THostileRenderClient client("127.0.0.1", port_);
  const int running = client.SendAndHold("GET /gone HTTP/1.1\r\n" + kHead + "Key: a\r\n\r\n");
  ASSERT_GE(running, 0);
  ASSERT_TRUE(routes_.WaitHolding(1));
  const int waiting = client.SendAndHold("GET /dropped HTTP/1.1\r\n" + kHead + "Key: a\r\n\r\n");
  ASSERT_GE(waiting, 0);
  while (service_->Pending() < 2) {
    std::this_thread::sleep_for(5ms);
  }
  const auto closed = std::chrono::steady_clock::now();
  ::close(waiting);
  ::close(running);
  // The key's next request runs as soon as the running one has seen its client go.
  const std::string next = Ask("GET /next HTTP/1.1\r\n" + kHead + "Key: a\r\n\r\n");
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 3s);
  EXPECT_NE(next.find("got 0 GET /next"), std::string::npos) << next;
  EXPECT_TRUE(routes_.SawGone());
  EXPECT_EQ(routes_.Handled(), (std::vector<std::string>{"/gone", "/next"}));
  EXPECT_EQ(service_->Pending(), 0u);
}

TEST_F(HttpServiceTest, StopAnswersRunningAndWaitingRequestsAtOnce) {
  Start();
  const std::string hold = "GET /hold HTTP/1.1\r\n" + kHead + "Key: a\r\n\r\n";
  auto running = std::async(std::launch::async, [&] { return Ask(hold); });
  ASSERT_TRUE(routes_.WaitHolding(1));
  auto waiting = std::async(std::launch::async, [&] { return Ask(hold); });
  while (service_->Pending() < 2) {
    std::this_thread::sleep_for(5ms);
  }
  const auto begun = std::chrono::steady_clock::now();
  service_->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 3s);
  EXPECT_NE(running.get().find("stopping"), std::string::npos);
  EXPECT_NE(waiting.get().find("stopping"), std::string::npos);
  routes_.Release(); // the handler ends later; its answer is dropped
  service_->JoinWorkers();
}

} // namespace
} // namespace orvani::render
