// The distributor's start answers, read by the client's own reader of them.
#include "distributor/startanswer.h"

#include <gtest/gtest.h>

#include "session/wrpdistanswer.h"

namespace orvani::distributor {
namespace {

// The distributor's writer and the client's reader are tested as a pair, so neither can change the
// format alone. The cases cover colons inside a bracketed IPv6 address, markup characters in a
// token, and an empty token, which must still count as an answer that names a server.
TEST(StartAnswerTest, TheClientReadsTheAddressAndTokenBack) {
  struct TCase {
    std::string Address;
    std::string Token;
  } cases[] = {
      {"10.1.2.3:8080", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
      {"[fd00::1]:8080", "t"},
      {"render-0.example.net:30080", "a<b&c>\"d'"}, // escaped on the way, whole on arrival
      {"host:1", ""},
  };
  for (const TCase& c : cases) {
    const std::string body = WriteStartAnswer(c.Address, c.Token);
    const TStartAnswer answer = ReadStartAnswer(body);
    EXPECT_TRUE(answer.NamesServer) << body;
    EXPECT_EQ(answer.ServerAddr, c.Address) << body;
    EXPECT_EQ(answer.SessionToken, c.Token) << body;
    EXPECT_EQ(answer.ErrorText, "") << body;
  }
}

// The pool's text must reach the user whole, after the status line the client puts in front.
TEST(StartAnswerTest, AFullPoolSaysSoInTheTextTheClientShows) {
  const std::string shown = StartRefusedText(503, PoolFullText(48, 48));
  EXPECT_EQ(shown, "Start WRP, PUT returned: 503 Message: \nAll rendering servers of this service "
                   "are busy (48 of 48 sessions in use). Please try again later.");
}

} // namespace
} // namespace orvani::distributor
