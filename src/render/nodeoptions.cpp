// Node options of the command line.
#include "render/nodeoptions.h"

#include <cstdlib>
#include <fstream>

#include "distributor/nodewire.h"
#include "platform/os/serveroptions.h"

namespace orvani::render {

// ok is written only for a node option; for another name it keeps the caller's value.
bool ParseNodeOption(const std::string& name, const std::string& value, TNodeOptions& options,
                     bool& ok) {
  if (name == "--node-port") {
    // Reset first, so that a port from an earlier --node-port does not linger if the read leaves
    // it untouched.
    options.Port = -1;
    ok = ReadNumberOption(value, 0, 65535, options.Port);
  } else if (name == "--node-listen") {
    options.Address = value;
    ok = !value.empty();
  } else if (name == "--node-secret-file") {
    // Only an empty secret is refused here; its length is checked in FinishNodeOptions, where one
    // from the environment is covered too.
    options.Secret = FirstLineOf(value);
    ok = !options.Secret.empty();
  } else if (name == "--public-address") {
    options.PublicAddress = value;
    ok = !value.empty() && value.find("://") == std::string::npos;
  } else {
    return false;
  }
  return true;
}

std::string FinishNodeOptions(TNodeOptions& options, const std::string& listenAddress) {
  // Without a node port the environment is not read and nothing is checked, so leftover variables
  // cannot cause an error.
  if (!options.Enabled()) {
    return "";
  }
  // The command line wins: the environment fills in only what it left empty.
  if (const char* secret = std::getenv("ORVANI_NODE_SECRET");
      options.Secret.empty() && secret != nullptr) {
    options.Secret = secret;
  }
  if (const char* address = std::getenv("ORVANI_PUBLIC_ADDRESS");
      options.PublicAddress.empty() && address != nullptr) {
    options.PublicAddress = address;
  }
  if (options.Secret.size() < distributor::kMinNodeSecretBytes) {
    return "The node interface needs a secret of at least " +
           std::to_string(distributor::kMinNodeSecretBytes) +
           " characters (--node-secret-file or ORVANI_NODE_SECRET)";
  }
  // Clients cannot connect to a wildcard address. With another listen address PublicAddress may
  // stay empty, and MakeNodeInterface falls back to the address the server listens at.
  if (options.PublicAddress.empty() && (listenAddress == "0.0.0.0" || listenAddress == "::")) {
    return "Listening on " + listenAddress +
           " the node needs --public-address (or ORVANI_PUBLIC_ADDRESS): where clients reach it";
  }
  // TNodeInterface binds options.Address as it stands, so the default has to be filled in here.
  if (options.Address.empty()) {
    options.Address = listenAddress;
  }
  return "";
}

std::string NodeHelpText() {
  return R"(
As a node of orvani-distributor (clients then need the session tokens it hands out):
  --node-port N        port of the node interface for the distributor (0 picks a free one)
  --node-listen ADDR   address of the node interface (default: the --listen address)
  --node-secret-file F the node secret, first line of F; or ORVANI_NODE_SECRET
  --public-address H:P where clients reach this server (default: listen address and port);
                       or ORVANI_PUBLIC_ADDRESS
)";
}

} // namespace orvani::render
