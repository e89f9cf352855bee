// The node interface's routes.
#include "render/nodeinterface.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <iostream>

#include "distributor/httpservice.h"
#include "distributor/nodewire.h"
#include "render/clienttabs.h"
#include "render/processmemory.h"
#include "render/renderoptions.h"

namespace orvani::render {

using distributor::THttpReply;
using distributor::THttpRequest;

namespace {

THttpReply Json(const nlohmann::json& json) {
  return {200, json.dump(), "application/json"};
}

} // namespace

// Installs the routes and binds the port; serving is left to Start. The handlers keep a pointer to
// this object and use tokens and the hooks, so whatever those refer to must outlive it. http_ is
// declared after the members the handlers read, and so is destroyed before them.
TNodeInterface::TNodeInterface(const TNodeOptions& options, std::string publicAddress,
                               int maxSessions, TSessionTokens& tokens, TNodeHooks hooks)
    : secret_(options.Secret), publicAddress_(std::move(publicAddress)), maxSessions_(maxSessions),
      tokens_(tokens), hooks_(std::move(hooks)),
      http_(std::make_unique<distributor::THttpService>(
          distributor::THttpLimits{.MaxBodyBytes = 1024, .ReadTimeoutSeconds = 5, .Threads = 4})) {
  // Checked before binding, so a secret that is too short never opens the port.
  if (secret_.size() < distributor::kMinNodeSecretBytes) {
    throw std::runtime_error("The node interface needs its secret");
  }
  Install();
  // With port 0 in the options a free port is picked, so the number is taken from Bind and not
  // from the options.
  port_ = http_->Bind(options.Address, options.Port);
}

// Runs after an explicit Stop too, so http_ is then told to stop a second time.
TNodeInterface::~TNodeInterface() {
  Stop();
}

std::string TNodeInterface::BaseUrl() const {
  return http_->BaseUrl();
}

void TNodeInterface::Start() {
  http_->Start();
}

void TNodeInterface::Stop() {
  http_->Stop();
}

void TNodeInterface::Install() {
  // Every route asks for the secret first; a wrong one learns nothing else.
  auto guarded = [this](auto work) {
    // The handler holds its own copy of work, since the parameter of guarded is gone by the time a
    // request comes.
    return [this, work](const THttpRequest& request) -> THttpReply {
      if (!distributor::AuthorizationCarries(request.Header("Authorization"), secret_)) {
        return {401, "Wrong or missing node secret\n"};
      }
      return work(request);
    };
  };
  http_->Route("GET", distributor::kNodeLoadPath, guarded([this](const THttpRequest&) {
                 distributor::TNodeLoad load;
                 load.Address = publicAddress_;
                 // Sessions and Tabs can differ: a client may hold an accepted token without
                 // having a tab.
                 load.Sessions = static_cast<int>(tokens_.Count());
                 load.Tabs = hooks_.TabCount();
                 load.MaxSessions = maxSessions_;
                 load.MemoryBytes = ProcessTreePss(getpid());
                 return THttpReply{200, distributor::WriteNodeLoad(load), "application/json"};
               }));
  http_->Route("POST", distributor::kNodeAcceptPath, guarded([this](const THttpRequest& request) {
                 // The body is the bare token, with no JSON around it, and its form is checked
                 // before tokens_ is touched.
                 if (!distributor::LooksLikeSessionToken(request.Body)) {
                   return THttpReply{400, "A session token is 64 hex digits\n"};
                 }
                 // The limit goes in with the token, so checking for room and adding are one call
                 // here, not a count followed by an add.
                 if (!tokens_.Accept(request.Body, static_cast<size_t>(maxSessions_))) {
                   return THttpReply{503, "This node is full\n"};
                 }
                 std::cout << "orvani-render: " << *tokens_.KeyOf(request.Body) << " accepted"
                           << std::endl;
                 return THttpReply{204, ""};
               }));
  http_->Route("POST", distributor::kNodeRevokePath, guarded([this](const THttpRequest& request) {
                 // The token goes before the tab: the other way round, the client could still hold
                 // a valid token after its tab was closed.
                 auto key = tokens_.Revoke(request.Body);
                 if (!key) {
                   return THttpReply{404, "No such session\n"};
                 }
                 // False when the client had no tab; the revoke has still succeeded, and the reply
                 // passes the difference on.
                 const bool closed = hooks_.CloseTab(*key);
                 std::cout << "orvani-render: " << *key << " revoked"
                           << (closed ? ", its tab closed" : "") << std::endl;
                 return Json({{"tabClosed", closed}});
               }));
  http_->Route("POST", distributor::kNodeRevokeAllPath, guarded([this](const THttpRequest&) {
                 const std::vector<std::string> keys = tokens_.RevokeAll();
                 for (const std::string& key : keys) {
                   hooks_.CloseTab(key);
                 }
                 if (!keys.empty()) {
                   std::cout << "orvani-render: " << keys.size()
                             << " sessions revoked, their tabs closed" << std::endl;
                 }
                 // This counts sessions, not closed tabs; with no session left the answer is still
                 // 200, with 0.
                 return Json({{"revoked", keys.size()}});
               }));
}

std::unique_ptr<TNodeInterface> MakeNodeInterface(const TRenderOptions& options,
                                                  const std::string& listenAddress,
                                                  TSessionTokens& tokens, TClientTabs& tabs) {
  const std::string& configured = options.Node.PublicAddress;
  // The hooks hold tabs by reference, so it must live as long as the interface returned.
  TNodeHooks hooks;
  hooks.CloseTab = [&tabs](const std::string& key) { return tabs.Close(key); };
  hooks.TabCount = [&tabs] { return static_cast<int>(tabs.Count()); };
  // MaxTabs becomes the limit handed to Accept: a server for 20 tabs passes 20 as its most
  // sessions.
  return std::make_unique<TNodeInterface>(options.Node,
                                          configured.empty() ? listenAddress : configured,
                                          options.MaxTabs, tokens, std::move(hooks));
}

} // namespace orvani::render
