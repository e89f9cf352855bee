// The node interface's wire rules: the load report, the secret check and the tokens.
#include "distributor/nodewire.h"

#include <gtest/gtest.h>

#include <set>

namespace orvani::distributor {
namespace {

TEST(NodeWireTest, ALoadReportReadsBackWhole) {
  TNodeLoad load;
  load.Address = "10.0.0.7:8080";
  load.Sessions = 3;
  load.Tabs = 2;
  load.MaxSessions = 16;
  load.MemoryBytes = int64_t(5) << 32; // past 32 bits
  const auto back = ReadNodeLoad(WriteNodeLoad(load));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Address, load.Address);
  EXPECT_EQ(back->Sessions, 3);
  EXPECT_EQ(back->Tabs, 2);
  EXPECT_EQ(back->MaxSessions, 16);
  EXPECT_EQ(back->MemoryBytes, load.MemoryBytes);
}

TEST(NodeWireTest, ReportsThatAreNoneAreRefused) {
  const char* bad[] = {
      "",
      "not json",
      "[1,2]",
      R"({"sessions":1,"tabs":1,"maxSessions":4,"memoryBytes":1})",                   // no address
      R"({"address":"","sessions":1,"tabs":1,"maxSessions":4,"memoryBytes":1})",      // empty
      R"({"address":"a:1","sessions":-1,"tabs":1,"maxSessions":4,"memoryBytes":1})",  // negative
      R"({"address":"a:1","sessions":"1","tabs":1,"maxSessions":4,"memoryBytes":1})", // text
      R"({"address":"a:1","sessions":1,"tabs":1,"memoryBytes":1})", // no room given
  };
  for (const char* text : bad) {
    EXPECT_FALSE(ReadNodeLoad(text).has_value()) << text;
  }
}

TEST(NodeWireTest, TheAuthorizationHeaderCarriesExactlyTheSecret) {
  const std::string secret = "0123456789abcdef-secret";
  EXPECT_TRUE(AuthorizationCarries(NodeAuthorization(secret), secret));
  const std::string wrong[] = {
      "",
      secret,                           // without "Bearer "
      "Bearer " + secret + "x",         // longer
      "Bearer " + secret.substr(1),     // shorter
      "bearer " + secret,               // other case
      "Bearer 1123456789abcdef-secret", // one character off
  };
  for (const std::string& value : wrong) {
    EXPECT_FALSE(AuthorizationCarries(value, secret)) << value;
  }
  // A secret too short to guard anything guards nothing: it is never accepted.
  EXPECT_FALSE(AuthorizationCarries(NodeAuthorization("short"), "short"));
}

TEST(NodeWireTest, SessionTokensAreFreshHexOfTheirLength) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string token = RandomHex(kSessionTokenBytes);
    EXPECT_TRUE(LooksLikeSessionToken(token)) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 100u);
  for (const std::string& text : {std::string(64, 'A'), std::string(63, 'a'), std::string(65, 'a'),
                                  std::string(63, 'a') + "g", std::string()}) {
    EXPECT_FALSE(LooksLikeSessionToken(text)) << text;
  }
}

} // namespace
} // namespace orvani::distributor
