// The whole service on this machine: orvani-distributor with three local orvani-render nodes on
// real Chromium. Thirty clients start sessions with Orvani's own session start code and are
// spread over the nodes by load; one client per node loads a page of the local test site
// through its own node (thirty tabs would not fit a small CI machine), and a token opens only
// its own node. DELETE and a missing keep-alive close the tab on the node; a node that is
// killed loses its sessions and new ones go to the other two.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "distributor/nodeclient.h"
#include "platform/net/httpclient.h"
#include "platform/net/services.h"
#include "protocol/formbody.h"
#include "protocol/wrphtml.h"
#include "session/wrpdistunit.h"
#include "support/childprocess.h"
#include "support/scratchdir.h"
#include "support/testsite.h"

extern char** environ;

namespace orvani::distributor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAccessToken = "pool-test-access-token";
constexpr const char* kSecret = "pool-test-node-secret-0123456789";

struct TNode {
  int Number = 0;
  pid_t Pid = -1;
  std::string Interface;
  std::string Address; // where clients reach it
};

// Waits for a condition, checking every 50 ms, at most bound.
template <typename F> bool Eventually(F condition, std::chrono::milliseconds bound = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class PoolTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TServices services;
    services.DistributorToken = kAccessToken;
    SetServices(services);
    scratch_ = new test::TScratchDir();
    const std::string tokenFile = scratch_->Path() + "/access-token";
    std::ofstream(tokenFile) << kAccessToken << "\n";
    std::vector<std::string> environment = {std::string("ORVANI_NODE_SECRET=") + kSecret};
    for (char** e = environ; *e != nullptr; ++e) {
      environment.emplace_back(*e);
    }
    distributor_ = new test::TChildProcess(ORVANI_DISTRIBUTOR_EXE,
                                           {"--local", "3", "--render", ORVANI_RENDER_EXE, "--port",
                                            "0", "--access-token-file", tokenFile, "--poll", "200",
                                            // Bounds a loaded machine keeps: a node's load report
                                            // reads every process's memory, and a node killed
                                            // refuses at once, so its end is still seen within
                                            // a poll or two.
                                            "--node-timeout", "5000", "--misses", "2",
                                            "--keep-alive-timeout", "5"},
                                           environment);
    ASSERT_TRUE(distributor_->WaitForOutput("orvani-distributor listening on", 120s))
        << distributor_->Output();
    const std::string output = distributor_->Output();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(output, m,
                                  std::regex("orvani-distributor listening on (http://[0-9.:]+)")));
    url_ = m[1];
    const std::regex nodeLine(
        "node ([0-9]+) pid ([0-9]+), interface (http://[0-9.:]+), clients reach it at ([0-9.:]+)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), nodeLine);
         it != std::sregex_iterator(); ++it) {
      nodes_.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), (*it)[3], (*it)[4]});
    }
    site_ = new test::TTestSite();
  }
  static void TearDownTestSuite() {
    if (distributor_ != nullptr) {
      distributor_->Signal(SIGTERM);
      int code = -1;
      EXPECT_TRUE(distributor_->WaitForExit(60s, code));
      EXPECT_EQ(code, 0) << distributor_->Output();
      for (const TNode& node : nodes_) {
        EXPECT_TRUE(Eventually([&] { return kill(node.Pid, 0) != 0; }, 20s)) << node.Number;
      }
    }
    delete distributor_;
    delete site_;
    delete scratch_;
    ReloadServices();
  }

  // A client as Orvani is one, keeping its session alive every 500 ms (or never).
  static std::unique_ptr<TWRPDistributor> Client(const std::string& id, bool keepAlive = true) {
    TPingTimes times;
    times.FirstPingMs = keepAlive ? 200 : 600000;
    times.PingIntervalMs = 500;
    return std::make_unique<TWRPDistributor>(url_, id, times);
  }

  static const TNode& NodeAt(const std::string& address) {
    for (const TNode& node : nodes_) {
      if (node.Address == address) {
        return node;
      }
    }
    throw std::runtime_error("no node at " + address);
  }
  static int Tabs(const TNode& node) {
    return TNodeClient(node.Interface, kSecret, 5000).Load().Tabs;
  }

  // A page request to a node with a token; the page answer, or its status as text.
  static std::string LoadPage(const std::string& address, const std::string& token) {
    THttpClient http;
    http.TimeoutMs = 60000;
    http.SetRequestHeader("Bearer", token);
    std::ostringstream body;
    http.Post("http://" + address + "/", kFormContentType,
              BuildFormBody({{"url", site_->Url("index.html")},
                             {"w", "320"},
                             {"h", "240"},
                             {"mh", "240"},
                             {"z", "1.0"},
                             {"t", "png"},
                             {"c", "16"},
                             {"lang", "en"}}),
              body);
    return http.ResponseStatusCode() == 200 ? body.str()
                                            : std::to_string(http.ResponseStatusCode());
  }

  static int KeepAliveStatus(const std::string& clientId) {
    THttpClient http;
    http.SetRequestHeader("Bearer", kAccessToken);
    http.SetRequestHeader("User-Agent", clientId);
    http.Head(url_);
    return http.ResponseStatusCode();
  }

  static inline test::TScratchDir* scratch_ = nullptr;
  static inline test::TChildProcess* distributor_ = nullptr;
  static inline test::TTestSite* site_ = nullptr;
  static inline std::string url_;
  static inline std::vector<TNode> nodes_;
};

TEST_F(PoolTest, SessionsSpreadPagesLoadOnTheirNodesAndEndedSessionsCloseTheirTabs) {
  ASSERT_EQ(nodes_.size(), 3u) << distributor_->Output();
  std::vector<std::unique_ptr<TWRPDistributor>> clients;
  std::map<std::string, std::vector<TWRPDistributor*>> onNode;
  for (int i = 0; i < 30; ++i) {
    clients.push_back(Client(" Orvani 0.7 " + std::to_string(1000 + i) + " " + std::to_string(i)));
    ASSERT_TRUE(clients.back()->StartWRP()) << clients.back()->ErrorText();
    onNode[clients.back()->ServerAddr()].push_back(clients.back().get());
  }
  for (const TNode& node : nodes_) {
    EXPECT_EQ(onNode[node.Address].size(), 10u) << node.Address;
  }

  // One client per node loads a page through its node; its token opens no other node.
  for (size_t n = 0; n < nodes_.size(); ++n) {
    TWRPDistributor* client = onNode[nodes_[n].Address].front();
    const std::string page = LoadPage(client->ServerAddr(), client->SessionToken());
    ASSERT_TRUE(page.starts_with("<HTML>")) << page;
    EXPECT_FALSE(ReadWrpAnswer(page).PicturePath.empty()) << page;
    EXPECT_EQ(Tabs(nodes_[n]), 1);
    const TNode& other = nodes_[(n + 1) % nodes_.size()];
    EXPECT_EQ(LoadPage(other.Address, client->SessionToken()), "401");
  }
  EXPECT_EQ(LoadPage(nodes_[0].Address, std::string(64, 'a')), "401");
  EXPECT_EQ(LoadPage(nodes_[0].Address, ""), "401");

  // DELETE closes the tab on the node before it is answered.
  TWRPDistributor* leaving = onNode[nodes_[0].Address].front();
  ASSERT_TRUE(leaving->EndWRP());
  EXPECT_EQ(Tabs(nodes_[0]), 0);
  EXPECT_EQ(LoadPage(nodes_[0].Address, leaving->SessionToken()), "401");

  // A client that sends no keep-alive loses its session and its tab within the timeout.
  auto silent = Client(" Orvani 0.7 1 silent", false);
  ASSERT_TRUE(silent->StartWRP()) << silent->ErrorText();
  const TNode& silentNode = NodeAt(silent->ServerAddr());
  const int tabsBefore = Tabs(silentNode);
  ASSERT_TRUE(LoadPage(silent->ServerAddr(), silent->SessionToken()).starts_with("<HTML>"));
  EXPECT_EQ(Tabs(silentNode), tabsBefore + 1);
  EXPECT_TRUE(Eventually([&] { return Tabs(silentNode) == tabsBefore; }, 30s));
  EXPECT_EQ(KeepAliveStatus(silent->ClientId()), 404);
  EXPECT_EQ(LoadPage(silent->ServerAddr(), silent->SessionToken()), "401");
  // The others kept theirs all the while.
  for (const auto& client : clients) {
    if (client.get() != leaving) {
      EXPECT_EQ(KeepAliveStatus(client->ClientId()), 204);
    }
  }

  // Node 3 is killed: its sessions end, and new sessions go to the other two.
  const TNode& killed = nodes_[2];
  ASSERT_EQ(kill(killed.Pid, SIGKILL), 0);
  ASSERT_TRUE(distributor_->WaitForOutput("node " + killed.Interface + " stopped answering", 30s))
      << distributor_->Output();
  for (TWRPDistributor* client : onNode[killed.Address]) {
    EXPECT_EQ(KeepAliveStatus(client->ClientId()), 404);
  }
  for (int i = 0; i < 6; ++i) {
    auto late = Client(" Orvani 0.7 2 late " + std::to_string(i));
    ASSERT_TRUE(late->StartWRP()) << late->ErrorText();
    EXPECT_NE(late->ServerAddr(), killed.Address);
    clients.push_back(std::move(late));
  }
}

} // namespace
} // namespace orvani::distributor
