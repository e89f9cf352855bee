// The node interface of orvani-render: the distributor, and only a caller with the node secret,
// has the server accept and revoke session tokens and asks for its load (distributor/nodewire.h
// has the wire rules). It listens on a port of its own, beside the clients' port.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "render/nodeoptions.h"
#include "render/sessiontokens.h"

namespace orvani::distributor {
class THttpService;
}

namespace orvani::render {

// What the interface needs of the server it belongs to.
struct TNodeHooks {
  std::function<bool(const std::string& key)> CloseTab; // true when the client had a tab
  std::function<int()> TabCount;
};

class TNodeInterface {
public:
  // Binds the interface's port. options must be complete (FinishNodeOptions); publicAddress is
  // where clients reach the server. Raises std::runtime_error when it cannot listen.
  TNodeInterface(const TNodeOptions& options, std::string publicAddress, int maxSessions,
                 TSessionTokens& tokens, TNodeHooks hooks);
  ~TNodeInterface();

  int Port() const { return port_; }
  std::string BaseUrl() const;
  void Start();
  void Stop();

private:
  void Install();

  const std::string secret_;
  const std::string publicAddress_;
  const int maxSessions_;
  TSessionTokens& tokens_;
  const TNodeHooks hooks_;
  std::unique_ptr<distributor::THttpService> http_;
  int port_ = 0;
};

class TClientTabs;
struct TRenderOptions;

// The node interface of a server whose clients' tabs are tabs and which listens at
// listenAddress (host:port): it closes and counts those tabs, reports the public address of the
// options or else listenAddress, and takes as many sessions as the server takes tabs.
std::unique_ptr<TNodeInterface> MakeNodeInterface(const TRenderOptions& options,
                                                  const std::string& listenAddress,
                                                  TSessionTokens& tokens, TClientTabs& tabs);

} // namespace orvani::render
