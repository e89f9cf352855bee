// The distributor's table of sessions and nodes: which client (known by its identifier, the
// "User-Agent" it sends) has a session on which node with which token, when it last kept it
// alive, and which nodes answer and how loaded they are. It decides where a new session goes and
// which sessions have ended. It does no I/O: the caller asks the nodes and reports back, and the
// clock is given, so tests run it on a clock of their own. Safe to use from several threads.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "distributor/nodewire.h"

namespace orvani::distributor {

using TTimePoint = std::chrono::steady_clock::time_point;
using TClock = std::function<TTimePoint()>;

// A session as the caller needs it to answer a client or to revoke it on its node.
struct TSessionRef {
  int Number = 0;       // counts from 1; the name of the session in console lines
  std::string ClientId; // never written to a console line
  std::string Node;     // the node's name in the table
  std::string Address;  // host:port where the client reaches the node
  std::string Token;    // the session token; never written to a console line
};

enum class TStartKind {
  Placed,   // a new session reserved on Session.Node; the node must accept its token
  Existing, // the client already has this session (a repeated start)
  Full,     // no node has room
};

struct TStartPlan {
  TStartKind Kind = TStartKind::Full;
  TSessionRef Session;
};

// A node as the table sees it.
struct TNodeView {
  std::string Name;
  bool InChoice = false; // answers and takes sessions
  int Sessions = 0;      // sessions of the table on it, reserved ones included
  TNodeLoad Load;        // its last report
};

class TSessionTable {
public:
  // keepAliveTimeout: a session not kept alive that long has ended. missesBeforeOut: a node that
  // failed that many polls in a row is taken out of the choice.
  TSessionTable(std::chrono::milliseconds keepAliveTimeout, int missesBeforeOut, TClock clock);

  // A node answered its poll with load. A node new to the table, or one out of the choice, is
  // taken in (again); true when that happened, so that the caller clears the node's old tokens
  // before. The first time a node answers it is added.
  bool NodeAnswered(const std::string& node, const TNodeLoad& load);
  // Whether the node would be taken in by its next answer (it is unknown or out of the choice).
  bool NeedsTakingIn(const std::string& node) const;
  // A node did not answer its poll. When that was one miss too many it leaves the choice and all
  // its sessions end (their tokens cannot be revoked on a silent node; it is cleared when it is
  // taken in again).
  struct TNodeOut {
    bool TakenOut = false; // by this miss
    std::vector<TSessionRef> Ended;
  };
  TNodeOut NodeMissed(const std::string& node);

  // Starts a session for clientId with a fresh token: on the node in the choice with the lowest
  // share of its room in use (the one with less memory on a tie), nodes in `avoid` left out.
  TStartPlan Reserve(const std::string& clientId, const std::string& token,
                     const std::set<std::string>& avoid = {});
  // The node accepted the reserved session's token: true. False when the session ended
  // meanwhile (the caller then revokes the token on the node).
  bool Confirm(const std::string& clientId, int number);
  // The node refused the reserved session: it is dropped.
  void Cancel(const std::string& clientId, int number);

  // A keep-alive: true when the client has a session (its time starts again).
  bool KeepAlive(const std::string& clientId);
  // Ends the client's session; the caller revokes its token on its node.
  std::optional<TSessionRef> End(const std::string& clientId);
  // Ends every session whose keep-alive is missing for longer than the timeout.
  std::vector<TSessionRef> Expire();

  int SessionsInUse() const;
  int Capacity() const; // the room of the nodes in the choice
  std::vector<TNodeView> Nodes() const;

private:
  struct TSession {
    TSessionRef Ref;
    TTimePoint LastSeen;
  };
  struct TNode {
    bool InChoice = false;
    int Misses = 0;
    TNodeLoad Load;
  };

  int SessionsOn(const std::string& node) const; // lock held

  const std::chrono::milliseconds keepAliveTimeout_;
  const int missesBeforeOut_;
  const TClock clock_;
  mutable std::mutex mutex_;
  std::map<std::string, TNode> nodes_;
  std::map<std::string, TSession> sessions_; // by client identifier
  int nextNumber_ = 1;
};

} // namespace orvani::distributor
