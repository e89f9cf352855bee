// The distributor service with the client's own session start code (TWRPDistributor) against
// node interfaces of the rendering server that have no browser behind them: the tabs a node has
// open are a set of client keys here. The background round is driven by the test, on a clock of
// its own.
#include "distributor/distributorservice.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "platform/net/httpclient.h"
#include "platform/net/services.h"
#include "render/nodeinterface.h"
#include "session/wrpdistunit.h"
#include "support/hostilerenderclient.h"

namespace orvani::distributor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAccessToken = "access-token-of-the-test";
constexpr const char* kSecret = "node-secret-of-the-test";

// A node interface whose clients' tabs are names in a set.
struct TFakeNode {
  explicit TFakeNode(int maxSessions, int port = 0,
                     std::shared_ptr<render::TSessionTokens> keep = nullptr)
      : Tokens(keep ? keep : std::make_shared<render::TSessionTokens>(true)) {
    render::TNodeOptions options;
    options.Port = port;
    options.Address = "127.0.0.1";
    options.Secret = kSecret;
    render::TNodeHooks hooks;
    hooks.CloseTab = [this](const std::string& key) {
      std::lock_guard<std::mutex> lock(Mutex);
      return Tabs.erase(key) > 0;
    };
    hooks.TabCount = [this] {
      std::lock_guard<std::mutex> lock(Mutex);
      return static_cast<int>(Tabs.size());
    };
    Interface = std::make_unique<render::TNodeInterface>(
        options, "client-address-" + std::to_string(maxSessions), maxSessions, *Tokens,
        std::move(hooks));
    Interface->Start();
  }
  // The client with this token opens a tab, as a page request would.
  void OpenTab(const std::string& token) {
    std::lock_guard<std::mutex> lock(Mutex);
    Tabs.insert(*Tokens->KeyOf(token));
  }
  bool HasTab(const std::string& token) {
    auto key = Tokens->KeyOf(token);
    std::lock_guard<std::mutex> lock(Mutex);
    return key && Tabs.contains(*key);
  }
  int OpenTabs() {
    std::lock_guard<std::mutex> lock(Mutex);
    return static_cast<int>(Tabs.size());
  }

  std::shared_ptr<render::TSessionTokens> Tokens;
  std::mutex Mutex;
  std::set<std::string> Tabs;
  std::unique_ptr<render::TNodeInterface> Interface;
};

class DistributorServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    TServices services;
    services.DistributorToken = kAccessToken;
    SetServices(services);
  }
  void TearDown() override { ReloadServices(); }

  // The service over the given nodes; its round runs only when the test says.
  void StartService(const std::vector<TFakeNode*>& nodes) {
    TDistributorOptions options;
    options.Port = 0;
    options.AccessToken = kAccessToken;
    options.NodeSecret = kSecret;
    options.PollMs = 600000;
    options.MissesBeforeOut = 1;
    options.NodeTimeoutMs = 2000;
    for (TFakeNode* node : nodes) {
      options.NodeUrls.push_back(node->Interface->BaseUrl());
    }
    service_ = std::make_unique<TDistributorService>(options, [this] { return now_.load(); });
    service_->Start();
  }

  // A client as Orvani is one: its own session start code, no keep-alive thread in the way.
  std::unique_ptr<TWRPDistributor> Client(const std::string& id) {
    TPingTimes times;
    times.FirstPingMs = 600000;
    return std::make_unique<TWRPDistributor>(service_->BaseUrl(), id, times);
  }

  // A raw request of the distributor protocol; returns the status.
  int Send(const std::string& method, const std::string& clientId,
           const std::string& token = kAccessToken, const std::string& body = "ssl=0",
           std::string* answer = nullptr) {
    THttpClient http;
    if (!token.empty()) {
      http.SetRequestHeader("Bearer", token);
    }
    http.SetRequestHeader("User-Agent", clientId);
    std::ostringstream out;
    if (method == "PUT") {
      http.Put(service_->BaseUrl(), "", body, out);
    } else if (method == "HEAD") {
      http.Head(service_->BaseUrl());
    } else {
      http.Delete(service_->BaseUrl(), out);
    }
    if (answer != nullptr) {
      *answer = out.str();
    }
    return http.ResponseStatusCode();
  }

  std::atomic<TTimePoint> now_{TTimePoint() + 1h};
  std::unique_ptr<TDistributorService> service_;
};

TEST_F(DistributorServiceTest, AClientStartsKeepsAndEndsItsSessionAndTheTabCloses) {
  TFakeNode node(4);
  StartService({&node});
  auto client = Client(" Orvani 0.7 1234 5678");
  ASSERT_TRUE(client->StartWRP()) << client->ErrorText();
  EXPECT_EQ(client->ServerAddr(), "client-address-4");
  ASSERT_TRUE(node.Tokens->KeyOf(client->SessionToken()).has_value());
  EXPECT_TRUE(LooksLikeSessionToken(client->SessionToken()));
  EXPECT_EQ(Send("HEAD", client->ClientId()), 204);
  EXPECT_EQ(Send("HEAD", "someone else"), 404);

  node.OpenTab(client->SessionToken());
  const std::string token = client->SessionToken();
  EXPECT_TRUE(client->EndWRP());
  EXPECT_FALSE(node.Tokens->KeyOf(token).has_value());
  EXPECT_EQ(node.OpenTabs(), 0);
  EXPECT_EQ(Send("HEAD", client->ClientId()), 404);
  EXPECT_EQ(Send("DELETE", client->ClientId()), 404);
  EXPECT_EQ(service_->Table().SessionsInUse(), 0);
}

TEST_F(DistributorServiceTest, AHostileClientNeitherGrowsItsMemoryNorKeepsAClientFromStarting) {
  test::RaiseOpenFileLimit();
  TFakeNode node(4);
  StartService({&node});
  const std::string base = service_->BaseUrl();
  test::THostileRenderClient attacker("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
  // A chunked start of 256 MiB without the access token: it is cut after a few KiB, before the
  // token is looked at.
  const uint64_t before = test::CurrentRss();
  test::ResetPeakRss();
  const auto flood = attacker.ChunkedBody(256u << 20, "PUT");
  const uint64_t peak = test::PeakRss();
  EXPECT_LT(peak - std::min(peak, before), 32u << 20)
      << "before " << (before >> 20) << " MiB, peak " << (peak >> 20) << " MiB";
  EXPECT_LT(flood.BytesSent, 64u << 20);
  // 2,000 idle connections from a few addresses, and a client still starts its session.
  EXPECT_GT(attacker.HoldIdle(2000, 20), 1900);
  auto client = Client(" Orvani 0.7 1234 5678");
  EXPECT_TRUE(client->StartWRP()) << client->ErrorText();
  EXPECT_EQ(Send("HEAD", client->ClientId()), 204);
}

TEST_F(DistributorServiceTest, SessionsSpreadOverTheNodesUntilThePoolIsFull) {
  TFakeNode a(3), b(3);
  StartService({&a, &b});
  std::vector<std::unique_ptr<TWRPDistributor>> clients;
  std::map<std::string, int> perNode;
  std::set<std::string> tokens;
  for (int i = 0; i < 6; ++i) {
    clients.push_back(Client("client " + std::to_string(i)));
    ASSERT_TRUE(clients.back()->StartWRP()) << clients.back()->ErrorText();
    ++perNode[clients.back()->ServerAddr()];
    tokens.insert(clients.back()->SessionToken());
  }
  EXPECT_EQ(a.Tokens->Count(), 3u);
  EXPECT_EQ(b.Tokens->Count(), 3u);
  EXPECT_EQ(tokens.size(), 6u); // every session its own token

  auto refused = Client("one too many");
  EXPECT_FALSE(refused->StartWRP());
  EXPECT_FALSE(refused->Started());
  std::ostringstream load;
  THttpClient http;
  http.Get(service_->BaseUrl() + "/load", load);
  EXPECT_EQ(load.str(), R"({"sessionsInUse":6,"capacity":6})");
  EXPECT_EQ(refused->ErrorText(), "Start WRP, PUT returned: 503 Message: \nAll rendering servers "
                                  "of this service are busy (6 of 6 sessions in use). Please try "
                                  "again later.");
}

TEST_F(DistributorServiceTest, RequestsWithoutTheAccessTokenAreRefused) {
  TFakeNode node(4);
  StartService({&node});
  auto client = Client("owner");
  ASSERT_TRUE(client->StartWRP());
  for (const std::string& method : {"PUT", "HEAD", "DELETE"}) {
    for (const std::string& token :
         {std::string("wrong"), std::string(), std::string(kAccessToken) + "x"}) {
      EXPECT_EQ(Send(method, "owner", token), 403) << method << " " << token;
    }
  }
  EXPECT_EQ(node.Tokens->Count(), 1u); // the session was neither ended nor doubled
  EXPECT_EQ(Send("HEAD", "owner"), 204);

  TServices services;
  services.DistributorToken = "not the access token";
  SetServices(services);
  auto stranger = Client("stranger");
  EXPECT_FALSE(stranger->StartWRP());
  EXPECT_TRUE(stranger->ErrorText().starts_with("Start WRP, PUT returned: 403 Message: \n"))
      << stranger->ErrorText();
}

TEST_F(DistributorServiceTest, AStartThatIsNoneOrWantsTlsIsRefusedWithAReason) {
  TFakeNode node(4);
  StartService({&node});
  std::string answer;
  EXPECT_EQ(Send("PUT", "", kAccessToken, "ssl=0", &answer), 400);
  EXPECT_EQ(Send("PUT", "client", kAccessToken, "ssl=1", &answer), 501);
  EXPECT_NE(answer.find("USESSL=NO"), std::string::npos) << answer;
  EXPECT_EQ(node.Tokens->Count(), 0u);
}

TEST_F(DistributorServiceTest, ARepeatedStartGetsTheSameSession) {
  TFakeNode node(4);
  StartService({&node});
  std::string first, second;
  ASSERT_EQ(Send("PUT", "client", kAccessToken, "ssl=0", &first), 202);
  ASSERT_EQ(Send("PUT", "client", kAccessToken, "ssl=0", &second), 202);
  EXPECT_EQ(first, second);
  EXPECT_EQ(node.Tokens->Count(), 1u);
}

TEST_F(DistributorServiceTest, AMissingKeepAliveEndsTheSessionAndClosesItsTab) {
  TFakeNode node(4);
  StartService({&node});
  auto kept = Client("kept");
  auto silent = Client("silent");
  ASSERT_TRUE(kept->StartWRP());
  ASSERT_TRUE(silent->StartWRP());
  node.OpenTab(kept->SessionToken());
  node.OpenTab(silent->SessionToken());

  now_ = now_.load() + 170s;
  EXPECT_EQ(Send("HEAD", "kept"), 204);
  now_ = now_.load() + 20s; // silent: 190 s without keep-alive, past the default 180 s
  service_->RunRound();
  EXPECT_FALSE(node.Tokens->KeyOf(silent->SessionToken()).has_value());
  EXPECT_FALSE(node.HasTab(silent->SessionToken()));
  EXPECT_TRUE(node.HasTab(kept->SessionToken()));
  EXPECT_EQ(Send("HEAD", "silent"), 404);
  EXPECT_EQ(Send("HEAD", "kept"), 204);
}

TEST_F(DistributorServiceTest, ANodeThatRefusesASessionPassesItToAnother) {
  TFakeNode busy(2), free(2);
  StartService({&busy, &free});
  // The busy node's room is taken by tokens the distributor does not know of.
  ASSERT_TRUE(busy.Tokens->Accept(RandomHex(kSessionTokenBytes), 2));
  ASSERT_TRUE(busy.Tokens->Accept(RandomHex(kSessionTokenBytes), 2));
  auto first = Client("first");
  auto second = Client("second");
  ASSERT_TRUE(first->StartWRP()) << first->ErrorText();
  ASSERT_TRUE(second->StartWRP()) << second->ErrorText();
  EXPECT_EQ(first->ServerAddr(), "client-address-2");
  EXPECT_EQ(free.Tokens->Count(), 2u);
  EXPECT_EQ(busy.Tokens->Count(), 2u);
}

TEST_F(DistributorServiceTest, ANodeThatStopsAnsweringLosesItsSessionsAndIsTakenInWhenBack) {
  auto a = std::make_unique<TFakeNode>(4);
  TFakeNode b(4);
  StartService({a.get(), &b});
  std::map<std::string, std::vector<std::string>> clientsOn; // node address -> client ids
  std::vector<std::unique_ptr<TWRPDistributor>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(Client("client " + std::to_string(i)));
    ASSERT_TRUE(clients.back()->StartWRP());
    clientsOn[a->Tokens->KeyOf(clients.back()->SessionToken()) ? "a" : "b"].push_back(
        clients.back()->ClientId());
  }
  ASSERT_EQ(clientsOn["a"].size(), 2u);

  // a goes silent; its interface comes back later on the same port, still holding the tokens
  // of the sessions that have ended meanwhile.
  const int port = a->Interface->Port();
  std::shared_ptr<render::TSessionTokens> tokens = a->Tokens;
  a.reset();
  service_->RunRound();
  for (const std::string& id : clientsOn["a"]) {
    EXPECT_EQ(Send("HEAD", id), 404) << id;
  }
  for (const std::string& id : clientsOn["b"]) {
    EXPECT_EQ(Send("HEAD", id), 204) << id;
  }
  auto during = Client("during");
  ASSERT_TRUE(during->StartWRP());
  EXPECT_TRUE(b.Tokens->KeyOf(during->SessionToken()).has_value());

  a = std::make_unique<TFakeNode>(4, port, tokens);
  ASSERT_EQ(tokens->Count(), 2u);
  service_->RunRound();
  EXPECT_EQ(tokens->Count(), 0u); // cleared when taken in
  auto after = Client("after");
  ASSERT_TRUE(after->StartWRP());
  EXPECT_TRUE(tokens->KeyOf(after->SessionToken()).has_value()); // a has the lowest share now
}

} // namespace
} // namespace orvani::distributor
