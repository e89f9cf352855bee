// The session table on a clock of the test's own: where sessions go, when they end, and what a
// node that leaves and comes back does to them.
#include "distributor/sessiontable.h"

#include <gtest/gtest.h>

#include <map>

namespace orvani::distributor {
namespace {

using namespace std::chrono_literals;

// Sessions and Tabs keep their defaults, so a test varies only the address, the room and the
// memory. With the default memory of 0, nodes tie on memory too.
TNodeLoad Load(const std::string& address, int maxSessions, int64_t memory = 0) {
  TNodeLoad load;
  load.Address = address;
  load.MaxSessions = maxSessions;
  load.MemoryBytes = memory;
  return load;
}

class SessionTableTest : public ::testing::Test {
protected:
  // Declared before table_ because members are initialised in this order and the table's clock
  // reads now_ through this.
  TTimePoint now_ = TTimePoint() + 1h;
  // Sessions end after 180 s without a keep-alive, and a node leaves at its second miss in a row.
  // The clock reads now_ afresh at each call, so adding to now_ moves the table's time without
  // sleeping.
  TSessionTable table_{180s, 2, [this] { return now_; }};

  // Starts a session and has its node accept it; returns the node it went to.
  std::string Start(const std::string& client) {
    // The token is derived from the client's name, so a test can predict it: "forgotten" gets
    // "token-forgotten".
    TStartPlan plan = table_.Reserve(client, "token-" + client);
    EXPECT_EQ(plan.Kind, TStartKind::Placed) << client;
    // Confirm needs the number from this very plan, not just the client's name. The checks here
    // are EXPECT, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(table_.Confirm(client, plan.Session.Number));
    return plan.Session.Node;
  }
};

// Load is compared as sessions divided by room, not as a bare count: one session is 1/4 of a but
// only 1/8 of b, so b takes two for each one that a takes.
TEST_F(SessionTableTest, NewSessionsGoToTheNodeWithTheLowestShareInUse) {
  table_.NodeAnswered("a", Load("10.0.0.1:8080", 4));
  table_.NodeAnswered("b", Load("10.0.0.2:8080", 8));
  std::map<std::string, int> placed;
  for (int i = 0; i < 12; ++i) {
    ++placed[Start("client " + std::to_string(i))];
  }
  // Shares stay even: 4 of 4 and 8 of 8 at the end, never one node ahead by more than a slot.
  EXPECT_EQ(placed["a"], 4);
  EXPECT_EQ(placed["b"], 8);
  // A refused start must leave nothing behind: the thirteenth client gets Full and the count below
  // is still 12.
  const TStartPlan full = table_.Reserve("one more", "t");
  EXPECT_EQ(full.Kind, TStartKind::Full);
  EXPECT_EQ(table_.SessionsInUse(), 12);
  EXPECT_EQ(table_.Capacity(), 12);
}

// Share comes first and memory only breaks ties. At 0/4 each, b wins with 300 against 900; then b
// stands at 1/4 and a at 0/4, so a is chosen although it uses more memory.
TEST_F(SessionTableTest, OnAnEqualShareTheNodeWithLessMemoryIsChosen) {
  table_.NodeAnswered("a", Load("a:1", 4, 900));
  table_.NodeAnswered("b", Load("b:1", 4, 300));
  EXPECT_EQ(Start("first"), "b");
  EXPECT_EQ(Start("second"), "a");
}

// The plan is complete before Confirm: whoever asks the node to accept the session already has its
// address and token from Reserve.
TEST_F(SessionTableTest, ThePlanCarriesTheNodesAddressAndTheToken) {
  table_.NodeAnswered("a", Load("10.0.0.1:8080", 4));
  const TStartPlan plan = table_.Reserve("client", "secret-token");
  ASSERT_EQ(plan.Kind, TStartKind::Placed);
  EXPECT_EQ(plan.Session.Address, "10.0.0.1:8080");
  EXPECT_EQ(plan.Session.Token, "secret-token");
  EXPECT_EQ(plan.Session.ClientId, "client");
}

// A client that asks twice must not take two slots. The second call's "token-2" is dropped, and
// the session keeps its first token and number, so a token already handed out stays valid.
TEST_F(SessionTableTest, ARepeatedStartGetsTheSameSession) {
  table_.NodeAnswered("a", Load("a:1", 4));
  const TStartPlan first = table_.Reserve("client", "token-1");
  ASSERT_TRUE(table_.Confirm("client", first.Session.Number));
  const TStartPlan again = table_.Reserve("client", "token-2");
  EXPECT_EQ(again.Kind, TStartKind::Existing);
  EXPECT_EQ(again.Session.Token, "token-1");
  EXPECT_EQ(again.Session.Number, first.Session.Number);
  EXPECT_EQ(table_.SessionsInUse(), 1);
}

TEST_F(SessionTableTest, ANodeThatRefusedIsAvoidedAndTheRefusedSessionDropped) {
  table_.NodeAnswered("a", Load("a:1", 4));
  table_.NodeAnswered("b", Load("b:1", 4));
  const TStartPlan first = table_.Reserve("client", "t1");
  // An unconfirmed session already counts as in use, so a refused start has to be cancelled to
  // give its slot back.
  table_.Cancel("client", first.Session.Number);
  EXPECT_EQ(table_.SessionsInUse(), 0);
  // The third argument names nodes to pass over. After the cancel both nodes are equally empty
  // again, so without it the same node could be picked once more.
  const TStartPlan second = table_.Reserve("client", "t2", {first.Session.Node});
  ASSERT_EQ(second.Kind, TStartKind::Placed);
  EXPECT_NE(second.Session.Node, first.Session.Node);
  // Passing over both nodes gives Full even though each still has free slots.
  EXPECT_EQ(table_.Reserve("other", "t3", {"a", "b"}).Kind, TStartKind::Full);
}

TEST_F(SessionTableTest, KeepAlivesHoldASessionAndItsAbsenceEndsIt) {
  table_.NodeAnswered("a", Load("a:1", 4));
  Start("kept");
  Start("forgotten");
  now_ += 170s;
  // This restarts the 180 s for "kept" alone; "forgotten" still counts from its start.
  EXPECT_TRUE(table_.KeepAlive("kept"));
  EXPECT_FALSE(table_.KeepAlive("stranger"));
  EXPECT_TRUE(table_.Expire().empty()); // 170 s is within the 180 s
  now_ += 11s;                          // forgotten: 181 s without keep-alive; kept: 11 s
  const std::vector<TSessionRef> ended = table_.Expire();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].ClientId, "forgotten");
  EXPECT_EQ(ended[0].Token, "token-forgotten");
  // A keep-alive that comes after Expire does not revive the session; the client has to start
  // anew.
  EXPECT_FALSE(table_.KeepAlive("forgotten"));
  EXPECT_TRUE(table_.KeepAlive("kept"));
}

// With room for one session, the second client shows when the slot is free: refused before End,
// placed right after it, with no time passing and no new load report. A second End finds nothing,
// so a session is handed out for closing once.
TEST_F(SessionTableTest, EndReturnsTheSessionOnceAndFreesItsRoom) {
  table_.NodeAnswered("a", Load("a:1", 1));
  Start("client");
  EXPECT_EQ(table_.Reserve("other", "t").Kind, TStartKind::Full);
  const auto ended = table_.End("client");
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->Node, "a");
  EXPECT_EQ(ended->Token, "token-client");
  EXPECT_FALSE(table_.End("client").has_value());
  EXPECT_EQ(table_.Reserve("other", "t").Kind, TStartKind::Placed);
}

// Plays the race in which a client leaves between Reserve and the node's acceptance. Confirm then
// returns false, which tells the caller that the session it just set up no longer exists.
TEST_F(SessionTableTest, ASessionEndedWhileItsNodeAcceptedItIsNotConfirmed) {
  table_.NodeAnswered("a", Load("a:1", 4));
  const TStartPlan plan = table_.Reserve("client", "t");
  ASSERT_TRUE(table_.End("client").has_value());
  EXPECT_FALSE(table_.Confirm("client", plan.Session.Number));
  // A later session of the same client is not confirmed by the old number either.
  const TStartPlan later = table_.Reserve("client", "t2");
  // The client's name matches the later session, but the number does not. Matching by name alone
  // would let a late acceptance of the first session confirm the second.
  EXPECT_FALSE(table_.Confirm("client", plan.Session.Number));
  EXPECT_TRUE(table_.Confirm("client", later.Session.Number));
}

TEST_F(SessionTableTest, ANodeThatStopsAnsweringLeavesWithItsSessionsAndComesBackEmpty) {
  table_.NodeAnswered("a", Load("a:1", 4));
  table_.NodeAnswered("b", Load("b:1", 4));
  std::map<std::string, int> placed;
  for (int i = 0; i < 4; ++i) {
    ++placed[Start("client " + std::to_string(i))];
  }
  // Equal room and memory spread the four sessions two and two. The counts further down rest on
  // this, so the test stops here if it fails.
  ASSERT_EQ(placed["a"], 2);

  // One miss is forgiven; the second in a row takes the node out with its sessions.
  EXPECT_FALSE(table_.NodeMissed("a").TakenOut);
  const TSessionTable::TNodeOut out = table_.NodeMissed("a");
  EXPECT_TRUE(out.TakenOut);
  ASSERT_EQ(out.Ended.size(), 2u);
  for (const TSessionRef& s : out.Ended) {
    EXPECT_EQ(s.Node, "a");
    EXPECT_FALSE(table_.KeepAlive(s.ClientId));
  }
  EXPECT_FALSE(table_.NodeMissed("a").TakenOut); // already out
  EXPECT_TRUE(table_.NeedsTakingIn("a"));
  // Only b counts now: its room of 4 and its 2 sessions. The two new starts below fill it, which
  // is why the next client finds the pool full.
  EXPECT_EQ(table_.Capacity(), 4);
  EXPECT_EQ(table_.SessionsInUse(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Start("new " + std::to_string(i)), "b");
  }
  EXPECT_EQ(table_.Reserve("no room", "t").Kind, TStartKind::Full);

  // Back: taken in again, and new sessions go there.
  EXPECT_TRUE(table_.NodeAnswered("a", Load("a:1", 4)));
  // NodeAnswered returns true only when the answer takes the node in; an answer from a node
  // already in returns false.
  EXPECT_FALSE(table_.NodeAnswered("a", Load("a:1", 4)));
  EXPECT_FALSE(table_.NeedsTakingIn("a"));
  // b is at 4 of 4 and a came back with none of its old sessions, so a is the only choice.
  EXPECT_EQ(Start("after return"), "a");
}

// With a limit of 2, the second miss here would take the node out if the answer in between did not
// reset the count. The final keep-alive shows that the session survived as well.
TEST_F(SessionTableTest, AnAnswerBetweenMissesStartsTheCountAgain) {
  table_.NodeAnswered("a", Load("a:1", 4));
  Start("client");
  EXPECT_FALSE(table_.NodeMissed("a").TakenOut);
  table_.NodeAnswered("a", Load("a:1", 4));
  EXPECT_FALSE(table_.NodeMissed("a").TakenOut);
  EXPECT_TRUE(table_.KeepAlive("client"));
}

// A node the table has never heard of is treated like one that has left: it needs taking in, and
// missing it takes nothing out, so there are no sessions to end.
TEST_F(SessionTableTest, WithoutNodesThePoolIsFull) {
  EXPECT_EQ(table_.Reserve("client", "t").Kind, TStartKind::Full);
  EXPECT_EQ(table_.Capacity(), 0);
  EXPECT_TRUE(table_.NeedsTakingIn("never seen"));
  EXPECT_FALSE(table_.NodeMissed("never seen").TakenOut);
}

} // namespace
} // namespace orvani::distributor
