// The distributor's requests and its background round.
#include "distributor/distributorservice.h"

#include <algorithm>
#include <iostream>

#include "distributor/nodedns.h"
#include "distributor/startanswer.h"

namespace orvani::distributor {

namespace {

void Say(const std::string& line) {
  std::cout << "orvani-distributor: " << line << std::endl;
}

std::string Describe(const TSessionRef& session) {
  return "session " + std::to_string(session.Number) + " on node " + session.Node;
}

} // namespace

TDistributorService::TDistributorService(const TDistributorOptions& options, TClock clock)
    : options_(options), table_(std::chrono::seconds(options.KeepAliveSeconds),
                                options.MissesBeforeOut, std::move(clock)) {
  for (const std::string& url : options_.NodeUrls) {
    nodes_[url] = std::make_shared<TNodeClient>(url, options_.NodeSecret,
                                                static_cast<uint32_t>(options_.NodeTimeoutMs));
  }
  http_.Route("PUT", "/", [this](const THttpRequest& r) { return StartSession(r); });
  http_.Route("HEAD", "/", [this](const THttpRequest& r) { return KeepSession(r); });
  http_.Route("DELETE", "/", [this](const THttpRequest& r) { return EndSession(r); });
  http_.Route("GET", "/", [](const THttpRequest&) {
    return THttpReply{200, DistributorVersionText() + " is running.\n"};
  });
  http_.Route("GET", "/ready", [this](const THttpRequest&) {
    return table_.Capacity() > 0 ? THttpReply{200, "ready\n"}
                                 : THttpReply{503, "no node answers\n"};
  });
  http_.Route("GET", "/metrics", [this](const THttpRequest&) { return Metrics(); });
  http_.Route("GET", "/load", [this](const THttpRequest&) { return LoadJson(); });
  http_.Bind(options_.Address, options_.Port);
}

TDistributorService::~TDistributorService() {
  Stop();
}

void TDistributorService::Start() {
  RunRound();
  http_.Start();
  round_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(roundMutex_);
    while (!stopRound_.wait_for(lock, std::chrono::milliseconds(options_.PollMs),
                                [this] { return stopping_; })) {
      lock.unlock();
      RunRound();
      lock.lock();
    }
  });
}

void TDistributorService::Stop() {
  {
    std::lock_guard<std::mutex> lock(roundMutex_);
    stopping_ = true;
  }
  stopRound_.notify_all();
  if (round_.joinable()) {
    round_.join();
  }
  http_.Stop();
}

bool TDistributorService::Authorized(const THttpRequest& request) const {
  return SameSecret(request.Header("Bearer"), options_.AccessToken);
}

THttpReply TDistributorService::StartSession(const THttpRequest& request) {
  if (!Authorized(request)) {
    return {403, "Wrong access token\n"};
  }
  const std::string clientId = request.Header("User-Agent");
  if (clientId.empty()) {
    return {400, "A session needs the client's identifier (User-Agent)\n"};
  }
  if (request.Body == "ssl=1" && !options_.SecureNodes) {
    return {501, NoSecureNodesText()};
  }
  std::set<std::string> refused; // nodes that did not take the session
  for (;;) {
    const TStartPlan plan = table_.Reserve(clientId, RandomHex(kSessionTokenBytes), refused);
    if (plan.Kind == TStartKind::Full) {
      return {503, PoolFullText(table_.SessionsInUse(), table_.Capacity())};
    }
    const TSessionRef& session = plan.Session;
    const THttpReply answer{202, WriteStartAnswer(session.Address, session.Token), "text/xml"};
    if (plan.Kind == TStartKind::Existing) {
      return answer;
    }
    bool accepted = false;
    try {
      accepted = Client(session.Node)->Accept(session.Token);
    } catch (const std::exception& error) {
      Say("node " + session.Node + " did not take a session: " + error.what());
    }
    if (!accepted) {
      table_.Cancel(clientId, session.Number);
      refused.insert(session.Node);
      continue;
    }
    if (!table_.Confirm(clientId, session.Number)) {
      Revoke(session, "ended while it started");
      return {503, "The session ended while it started; please try again\n"};
    }
    Say(Describe(session) + " started");
    return answer;
  }
}

THttpReply TDistributorService::KeepSession(const THttpRequest& request) {
  if (!Authorized(request)) {
    return {403, "Wrong access token\n"};
  }
  return table_.KeepAlive(request.Header("User-Agent")) ? THttpReply{204, ""}
                                                        : THttpReply{404, "No such session\n"};
}

THttpReply TDistributorService::EndSession(const THttpRequest& request) {
  if (!Authorized(request)) {
    return {403, "Wrong access token\n"};
  }
  auto session = table_.End(request.Header("User-Agent"));
  if (!session) {
    return {404, "No such session\n"};
  }
  Revoke(*session, "ended by its client");
  return {204, ""};
}

THttpReply TDistributorService::Metrics() const {
  int nodesIn = 0;
  for (const TNodeView& node : table_.Nodes()) {
    nodesIn += node.InChoice ? 1 : 0;
  }
  std::string text;
  text += "# TYPE orvani_sessions_in_use gauge\norvani_sessions_in_use " +
          std::to_string(table_.SessionsInUse()) + "\n";
  text += "# TYPE orvani_session_capacity gauge\norvani_session_capacity " +
          std::to_string(table_.Capacity()) + "\n";
  text += "# TYPE orvani_nodes_answering gauge\norvani_nodes_answering " + std::to_string(nodesIn) +
          "\n";
  return {200, text, "text/plain; version=0.0.4"};
}

THttpReply TDistributorService::LoadJson() const {
  return {200,
          "{\"sessionsInUse\":" + std::to_string(table_.SessionsInUse()) +
              ",\"capacity\":" + std::to_string(table_.Capacity()) + "}",
          "application/json"};
}

void TDistributorService::Revoke(const TSessionRef& session, const std::string& why) {
  try {
    const bool closed = Client(session.Node)->Revoke(session.Token);
    Say(Describe(session) + " " + why + (closed ? "; its tab closed" : "; it had no tab open"));
  } catch (const std::exception& error) {
    Say(Describe(session) + " " + why + "; revoking it failed: " + error.what());
  }
}

std::shared_ptr<TNodeClient> TDistributorService::Client(const std::string& name) {
  std::lock_guard<std::mutex> lock(nodesMutex_);
  auto& client = nodes_[name];
  if (!client) {
    client = std::make_shared<TNodeClient>(name, options_.NodeSecret,
                                           static_cast<uint32_t>(options_.NodeTimeoutMs));
  }
  return client;
}

void TDistributorService::RunRound() {
  PollNodes();
  for (const TSessionRef& session : table_.Expire()) {
    Revoke(session, "ended: its keep-alive was missing");
  }
}

void TDistributorService::PollNodes() {
  if (!options_.NodesDns.empty()) {
    const std::vector<std::string> found = ResolveNodeUrls(options_.NodesDns);
    for (const std::string& url : found) {
      Client(url);
      dnsNodes_.insert(url);
    }
    // A pod that is gone and out of the choice is forgotten; its replacement has a new address.
    std::lock_guard<std::mutex> lock(nodesMutex_);
    for (auto it = dnsNodes_.begin(); it != dnsNodes_.end();) {
      if (std::find(found.begin(), found.end(), *it) == found.end() && table_.NeedsTakingIn(*it)) {
        nodes_.erase(*it);
        it = dnsNodes_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::map<std::string, std::shared_ptr<TNodeClient>> nodes;
  {
    std::lock_guard<std::mutex> lock(nodesMutex_);
    nodes = nodes_;
  }
  for (const auto& [name, client] : nodes) {
    PollNode(name, *client);
  }
}

void TDistributorService::PollNode(const std::string& name, const TNodeClient& client) {
  try {
    if (table_.NeedsTakingIn(name)) {
      // Sessions of the node ended while it was out (or before this distributor started).
      client.RevokeAll();
      table_.NodeAnswered(name, client.Load());
      Say("node " + name + " taken in");
    } else {
      table_.NodeAnswered(name, client.Load());
    }
  } catch (const std::exception& error) {
    const TSessionTable::TNodeOut out = table_.NodeMissed(name);
    if (out.TakenOut) {
      Say("node " + name + " stopped answering (" + error.what() + "); taken out, its " +
          std::to_string(out.Ended.size()) + " sessions ended");
    }
  }
}

} // namespace orvani::distributor
