// orvani-distributor's service: the three requests of the distributor protocol on its HTTP port
// (PUT starts a session, HEAD keeps it, DELETE ends it; a session is known by the client
// identifier the client sends as "User-Agent"), plus a liveness text, a readiness check and the
// numbers for scaling (counts only, so they need no token). A background round polls every node for
// its load, takes silent nodes out and returning ones in, and ends sessions whose keep-alive is
// missing. It keeps no page content: the client talks to its node directly.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "distributor/distoptions.h"
#include "distributor/httpservice.h"
#include "distributor/nodeclient.h"
#include "distributor/sessiontable.h"

namespace orvani::distributor {

class TDistributorService {
public:
  // Binds the port. Raises std::runtime_error when it cannot.
  explicit TDistributorService(const TDistributorOptions& options,
                               TClock clock = std::chrono::steady_clock::now);
  ~TDistributorService();

  std::string BaseUrl() const { return http_.BaseUrl(); }

  // Polls the nodes once, then serves and runs the background round until Stop.
  void Start();
  void Stop();

  // One round: every node asked for its load, expired sessions ended.
  void RunRound();

  const TSessionTable& Table() const { return table_; }

private:
  THttpReply StartSession(const THttpRequest& request);
  THttpReply KeepSession(const THttpRequest& request);
  THttpReply EndSession(const THttpRequest& request);
  THttpReply Metrics() const;  // Prometheus text
  THttpReply LoadJson() const; // {"sessionsInUse":n,"capacity":m}, for an autoscaler
  bool Authorized(const THttpRequest& request) const;

  void PollNodes();
  void PollNode(const std::string& name, const TNodeClient& client);
  void Revoke(const TSessionRef& session, const std::string& why);
  std::shared_ptr<TNodeClient> Client(const std::string& name);

  const TDistributorOptions options_;
  TSessionTable table_;
  THttpService http_;
  std::mutex nodesMutex_;
  std::map<std::string, std::shared_ptr<TNodeClient>> nodes_; // by interface URL
  std::set<std::string> dnsNodes_; // the nodes found by DNS; used by the round alone
  std::mutex roundMutex_;
  std::condition_variable stopRound_;
  bool stopping_ = false;
  std::thread round_;
};

} // namespace orvani::distributor
