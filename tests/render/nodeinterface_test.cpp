// The rendering server's node interface without a browser behind it: nothing passes without the
// node secret, tokens are accepted up to the room and revoked with their tabs, and the load
// report tells the truth. Also the node options of the command line.
#include "render/nodeinterface.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "distributor/nodeclient.h"
#include "platform/net/httpclient.h"
#include "render/renderoptions.h"
#include "support/scopedenv.h"

namespace orvani::render {
namespace {

using test::TScopedEnv;

constexpr const char* kSecret = "the-node-secret-0123";

class NodeInterfaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    TNodeOptions options;
    options.Port = 0;
    options.Address = "127.0.0.1";
    options.Secret = kSecret;
    TNodeHooks hooks;
    hooks.CloseTab = [this](const std::string& key) { return tabs_.erase(key) > 0; };
    hooks.TabCount = [this] { return static_cast<int>(tabs_.size()); };
    node_ = std::make_unique<TNodeInterface>(options, "192.0.2.1:8080", 2, tokens_, hooks);
    node_->Start();
  }

  // A request with the Authorization header given (none when empty); returns the status.
  int Raw(const std::string& path, const std::string& authorization, const std::string& body) {
    THttpClient http;
    if (!authorization.empty()) {
      http.SetRequestHeader("Authorization", authorization);
    }
    std::ostringstream out;
    if (path == distributor::kNodeLoadPath) {
      http.Get(node_->BaseUrl() + path, out);
    } else {
      http.Post(node_->BaseUrl() + path, "text/plain", body, out);
    }
    return http.ResponseStatusCode();
  }

  distributor::TNodeClient Client() { return {node_->BaseUrl(), kSecret, 5000}; }

  TSessionTokens tokens_{true};
  std::set<std::string> tabs_; // touched by the interface's thread only while the test waits
  std::unique_ptr<TNodeInterface> node_;
};

TEST_F(NodeInterfaceTest, NothingPassesWithoutTheSecret) {
  const std::string token = distributor::RandomHex(distributor::kSessionTokenBytes);
  ASSERT_TRUE(Client().Accept(token));
  const std::string wrong[] = {"",
                               kSecret,
                               "Bearer",
                               "Bearer ",
                               "Bearer the-node-secret-012",
                               "Bearer the-node-secret-01234",
                               "Basic the-node-secret-0123"};
  for (const char* path : {distributor::kNodeLoadPath, distributor::kNodeAcceptPath,
                           distributor::kNodeRevokePath, distributor::kNodeRevokeAllPath}) {
    for (const std::string& authorization : wrong) {
      EXPECT_EQ(Raw(path, authorization, token), 401) << path << " " << authorization;
    }
  }
  EXPECT_TRUE(tokens_.KeyOf(token).has_value()); // not revoked by any of them
  EXPECT_EQ(tokens_.Count(), 1u);
}

TEST_F(NodeInterfaceTest, TokensAreAcceptedUpToTheRoomAndRevokedWithTheirTabs) {
  const std::string first = distributor::RandomHex(distributor::kSessionTokenBytes);
  const std::string second = distributor::RandomHex(distributor::kSessionTokenBytes);
  distributor::TNodeClient client = Client();
  EXPECT_TRUE(client.Accept(first));
  EXPECT_TRUE(client.Accept(first)); // again: the same session
  EXPECT_TRUE(client.Accept(second));
  EXPECT_FALSE(client.Accept(distributor::RandomHex(distributor::kSessionTokenBytes))); // full
  EXPECT_EQ(
      Raw(distributor::kNodeAcceptPath, distributor::NodeAuthorization(kSecret), "not a token"),
      400);
  const auto firstKey = tokens_.KeyOf(first);
  const auto secondKey = tokens_.KeyOf(second);
  ASSERT_TRUE(firstKey && secondKey);
  EXPECT_NE(*firstKey, *secondKey);
  EXPECT_EQ(firstKey->find(first), std::string::npos); // the key does not give the token away

  tabs_.insert(*firstKey);
  const distributor::TNodeLoad load = client.Load();
  EXPECT_EQ(load.Address, "192.0.2.1:8080");
  EXPECT_EQ(load.Sessions, 2);
  EXPECT_EQ(load.Tabs, 1);
  EXPECT_EQ(load.MaxSessions, 2);
  EXPECT_GT(load.MemoryBytes, 1 << 20); // this test program takes more than a MiB

  EXPECT_TRUE(client.Revoke(first)); // its tab closed
  EXPECT_TRUE(tabs_.empty());
  EXPECT_FALSE(client.Revoke(first)); // unknown now
  EXPECT_FALSE(tokens_.KeyOf(first).has_value());
  tabs_.insert(*secondKey);
  EXPECT_EQ(client.RevokeAll(), 1);
  EXPECT_TRUE(tabs_.empty());
  EXPECT_EQ(tokens_.Count(), 0u);
}

TEST(NodeOptions, TheNodeInterfaceNeedsItsSecretAndAnAddressForClients) {
  TScopedEnv secret("ORVANI_NODE_SECRET", std::nullopt);
  TScopedEnv address("ORVANI_PUBLIC_ADDRESS", std::nullopt);
  EXPECT_FALSE(ParseRenderOptions({}).Options->Node.Enabled());
  EXPECT_FALSE(ParseRenderOptions({"--node-port", "9090"}).Options);
  EXPECT_FALSE(ParseRenderOptions({"--node-port", "-1"}).Options);
  EXPECT_FALSE(
      ParseRenderOptions({"--node-port", "9090", "--node-secret-file", "/nonexistent"}).Options);
  {
    TScopedEnv shortSecret("ORVANI_NODE_SECRET", "too short");
    EXPECT_FALSE(ParseRenderOptions({"--node-port", "9090"}).Options);
  }
  TScopedEnv goodSecret("ORVANI_NODE_SECRET", kSecret);
  auto local = ParseRenderOptions({"--node-port", "0"});
  ASSERT_TRUE(local.Options) << local.Error;
  EXPECT_EQ(local.Options->Node.Secret, kSecret);
  EXPECT_EQ(local.Options->Node.Address, "127.0.0.1"); // the server's own listen address

  // A node on every address needs to know where clients reach it, and no client token: it
  // takes only the distributor's session tokens.
  EXPECT_FALSE(ParseRenderOptions({"--listen", "0.0.0.0", "--node-port", "9090"}).Options);
  auto pod = ParseRenderOptions(
      {"--listen", "0.0.0.0", "--node-port", "9090", "--public-address", "203.0.113.5:30080"});
  ASSERT_TRUE(pod.Options) << pod.Error;
  EXPECT_EQ(pod.Options->Node.PublicAddress, "203.0.113.5:30080");
  TScopedEnv fromEnv("ORVANI_PUBLIC_ADDRESS", "203.0.113.6:30080");
  auto env = ParseRenderOptions({"--listen", "0.0.0.0", "--node-port", "9090"});
  ASSERT_TRUE(env.Options) << env.Error;
  EXPECT_EQ(env.Options->Node.PublicAddress, "203.0.113.6:30080");
  EXPECT_FALSE(
      ParseRenderOptions({"--node-port", "9090", "--public-address", "http://a:1"}).Options);
}

} // namespace
} // namespace orvani::render
