// Where sessions go and when they end.
#include "distributor/sessiontable.h"

namespace orvani::distributor {

// Keeps which client has a session on which node, with both maps behind one mutex. NodeAnswered
// and NodeMissed bring nodes into the choice and take them out; Reserve places a client on a node
// in it, and Confirm and Cancel then act on that reservation by its number. The table contacts no
// node itself: NodeMissed, End and Expire return the sessions they removed so that the caller can
// act on them. The miss limit is raised to at least 1.
TSessionTable::TSessionTable(std::chrono::milliseconds keepAliveTimeout, int missesBeforeOut,
                             TClock clock)
    : keepAliveTimeout_(keepAliveTimeout), missesBeforeOut_(std::max(1, missesBeforeOut)),
      clock_(std::move(clock)) {}

bool TSessionTable::NodeAnswered(const std::string& node, const TNodeLoad& load) {
  std::lock_guard<std::mutex> lock(mutex_);
  TNode& n = nodes_[node];
  n.Load = load;
  // Any answer clears the count, so only misses in a row take a node out.
  n.Misses = 0;
  // True just when this answer brings the node in; later ones merely refresh its load.
  const bool takenIn = !n.InChoice;
  n.InChoice = true;
  return takenIn;
}

bool TSessionTable::NeedsTakingIn(const std::string& node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = nodes_.find(node);
  return it == nodes_.end() || !it->second.InChoice;
}

TSessionTable::TNodeOut TSessionTable::NodeMissed(const std::string& node) {
  std::lock_guard<std::mutex> lock(mutex_);
  TNodeOut out;
  auto it = nodes_.find(node);
  // The count rises only for a known node in the choice, as the earlier tests cut the expression
  // short. With a limit of 3, two misses change nothing else and the third takes the node out.
  if (it == nodes_.end() || !it->second.InChoice || ++it->second.Misses < missesBeforeOut_) {
    return out;
  }
  it->second.InChoice = false;
  out.TakenOut = true;
  for (auto s = sessions_.begin(); s != sessions_.end();) {
    if (s->second.Ref.Node == node) {
      out.Ended.push_back(s->second.Ref);
      s = sessions_.erase(s);
    } else {
      ++s;
    }
  }
  return out;
}

int TSessionTable::SessionsOn(const std::string& node) const {
  // Takes no lock: the callers hold mutex_, and locking it again would deadlock. Counting the
  // table's own sessions includes a reservation at once, before the node's next report.
  int count = 0;
  for (const auto& [id, session] : sessions_) {
    count += session.Ref.Node == node ? 1 : 0;
  }
  return count;
}

TStartPlan TSessionTable::Reserve(const std::string& clientId, const std::string& token,
                                  const std::set<std::string>& avoid) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A client has at most one session. Asking again refreshes it and returns the first placement
  // with its old token; the new token and avoid go unused.
  if (auto it = sessions_.find(clientId); it != sessions_.end()) {
    it->second.LastSeen = clock_();
    return {TStartKind::Existing, it->second.Ref};
  }
  // The lowest share in use: used/room compared as used * otherRoom < otherUsed * room.
  const TNode* best = nullptr;
  const std::string* bestName = nullptr;
  int bestUsed = 0;
  for (const auto& [name, node] : nodes_) {
    const int used = SessionsOn(name);
    const int room = node.Load.MaxSessions;
    // Skipping used >= room also skips nodes with no room at all, so the shares compared below
    // have a positive divisor.
    if (!node.InChoice || used >= room || avoid.contains(name)) {
      continue;
    }
    if (best != nullptr) {
      // For 3 of 10 against a best of 2 of 5, mine is 3 * 5 = 15 and theirs 2 * 10 = 20, so this
      // node wins. At 1 of 4 against 2 of 8 both are 8 and the smaller memory use decides; if that
      // is equal too, the node found first stays. The 64-bit products cannot overflow.
      const int64_t mine = static_cast<int64_t>(used) * best->Load.MaxSessions;
      const int64_t theirs = static_cast<int64_t>(bestUsed) * room;
      if (mine > theirs || (mine == theirs && node.Load.MemoryBytes >= best->Load.MemoryBytes)) {
        continue;
      }
    }
    best = &node;
    bestName = &name;
    bestUsed = used;
  }
  if (best == nullptr) {
    return {TStartKind::Full, {}};
  }
  TSession session;
  session.Ref = {nextNumber_++, clientId, *bestName, best->Load.Address, token};
  session.LastSeen = clock_();
  sessions_[clientId] = session;
  return {TStartKind::Placed, session.Ref};
}

bool TSessionTable::Confirm(const std::string& clientId, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sessions_.find(clientId);
  // The session may have ended, or been replaced under a new number, since Reserve. False tells
  // the caller that its placement no longer stands.
  if (it == sessions_.end() || it->second.Ref.Number != number) {
    return false;
  }
  it->second.LastSeen = clock_();
  return true;
}

void TSessionTable::Cancel(const std::string& clientId, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sessions_.find(clientId);
  // The number keeps a late cancel of reservation 7 from removing the same client's newer
  // reservation 8.
  if (it != sessions_.end() && it->second.Ref.Number == number) {
    sessions_.erase(it);
  }
}

bool TSessionTable::KeepAlive(const std::string& clientId) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sessions_.find(clientId);
  if (it == sessions_.end()) {
    return false;
  }
  it->second.LastSeen = clock_();
  return true;
}

std::optional<TSessionRef> TSessionTable::End(const std::string& clientId) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sessions_.find(clientId);
  if (it == sessions_.end()) {
    return std::nullopt;
  }
  TSessionRef ref = it->second.Ref;
  sessions_.erase(it);
  return ref;
}

std::vector<TSessionRef> TSessionTable::Expire() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TSessionRef> ended;
  const TTimePoint now = clock_();
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    // A session seen exactly the time-out ago stays; it must be older to end. One clock reading
    // serves the whole sweep.
    if (now - it->second.LastSeen > keepAliveTimeout_) {
      ended.push_back(it->second.Ref);
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

int TSessionTable::SessionsInUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts reservations not yet confirmed as well.
  return static_cast<int>(sessions_.size());
}

int TSessionTable::Capacity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int room = 0;
  for (const auto& [name, node] : nodes_) {
    // A node out of the choice adds nothing, though its last load is kept and Nodes still lists
    // it.
    room += node.InChoice ? node.Load.MaxSessions : 0;
  }
  return room;
}

std::vector<TNodeView> TSessionTable::Nodes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TNodeView> views;
  for (const auto& [name, node] : nodes_) {
    views.push_back({name, node.InChoice, SessionsOn(name), node.Load});
  }
  return views;
}

} // namespace orvani::distributor
