// The distributor's command line.
#include "distributor/distoptions.h"

#include <cstdlib>
#include <fstream>

#include "distributor/nodewire.h"
#include "platform/net/services.h"
#include "platform/os/serveroptions.h"
#include "protocol/textutil.h"

namespace orvani::distributor {

namespace {

// Takes one NAME VALUE option; false for an unknown name. ok tells whether the value was good.
bool TakeOption(const std::string& name, const std::string& value, TDistributorOptions& options,
                bool& ok) {
  if (name == "--listen") {
    options.Address = value;
    ok = !value.empty();
  } else if (name == "--port") {
    ok = ReadNumberOption(value, 0, 65535, options.Port);
  } else if (name == "--access-token-file") {
    options.AccessToken = FirstLineOf(value);
    ok = !options.AccessToken.empty();
  } else if (name == "--node-secret-file") {
    options.NodeSecret = FirstLineOf(value);
    ok = options.NodeSecret.size() >= kMinNodeSecretBytes;
  } else if (name == "--node") {
    options.NodeUrls.push_back(value.starts_with("http://") ? value : "http://" + value);
    ok = value.size() > 2;
  } else if (name == "--nodes-dns") {
    options.NodesDns = value;
    ok = value.find(':') != std::string::npos;
  } else if (name == "--local") {
    ok = ReadNumberOption(value, 1, 64, options.LocalNodes);
  } else if (name == "--render") {
    options.RenderPath = value;
    ok = !value.empty();
  } else if (name == "--render-arg") {
    options.RenderArguments.push_back(value);
  } else if (name == "--keep-alive-timeout") {
    ok = ReadNumberOption(value, 1, 86400, options.KeepAliveSeconds);
  } else if (name == "--poll") {
    ok = ReadNumberOption(value, 50, 600000, options.PollMs);
  } else if (name == "--node-timeout") {
    ok = ReadNumberOption(value, 50, 600000, options.NodeTimeoutMs);
  } else if (name == "--misses") {
    ok = ReadNumberOption(value, 1, 100, options.MissesBeforeOut);
  } else {
    return false;
  }
  return true;
}

} // namespace

TParsedDistributorOptions ParseDistributorOptions(const std::vector<std::string>& arguments) {
  TDistributorOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--help" || arg == "-h") {
      options.ShowHelp = true;
      continue;
    }
    if (arg == "--version") {
      options.ShowVersion = true;
      continue;
    }
    if (arg == "--secure-nodes") {
      options.SecureNodes = true;
      continue;
    }
    std::string name, value;
    if (!TakeNameAndValue(arguments, i, name, value)) {
      return {std::nullopt, "Missing value for " + name};
    }
    bool ok = true;
    if (!TakeOption(name, value, options, ok)) {
      return {std::nullopt, "Unknown option " + name + " (see --help)"};
    }
    if (!ok) {
      // The value is not repeated: it may be a secret's file or a mistyped secret.
      return {std::nullopt, "Bad value for " + name};
    }
  }
  if (options.AccessToken.empty()) {
    options.AccessToken = EnvironmentValue("ORVANI_DISTRIBUTOR_TOKEN");
  }
  if (options.AccessToken.empty()) {
    options.AccessToken = TServices::DefaultDistributorToken();
  }
  if (options.NodeSecret.empty()) {
    options.NodeSecret = EnvironmentValue("ORVANI_NODE_SECRET");
  }
  if (options.ShowHelp || options.ShowVersion) {
    return {options, ""};
  }
  if (options.NodeUrls.empty() && options.NodesDns.empty() && options.LocalNodes == 0) {
    return {std::nullopt, "No nodes: give --local N, --node HOST:PORT or --nodes-dns NAME:PORT"};
  }
  if (options.NodeSecret.empty() && options.LocalNodes > 0 && options.NodeUrls.empty() &&
      options.NodesDns.empty()) {
    options.NodeSecret = RandomHex(32); // the local nodes get it from us
  }
  if (options.NodeSecret.size() < kMinNodeSecretBytes) {
    return {std::nullopt, "The nodes need a secret of at least " +
                              std::to_string(kMinNodeSecretBytes) +
                              " characters (--node-secret-file or ORVANI_NODE_SECRET)"};
  }
  return {options, ""};
}

std::string DistributorVersionText() {
  return "orvani-distributor 0.7";
}

std::string DistributorHelpText() {
  return R"(orvani-distributor: hands every Orvani that asks a private session on one of a pool of
orvani-render nodes, keeps it while Orvani sends its keep-alive, and ends it with Orvani.

Usage: orvani-distributor [options]

  --listen ADDRESS          address to listen on (default 127.0.0.1)
  --port N                  port to listen on (default 8090; 0 picks a free one)
  --access-token-file FILE  the access token clients send as "Bearer" (first line of FILE);
                            or ORVANI_DISTRIBUTOR_TOKEN; default: the one Orvani carries
  --local N                 start N orvani-render nodes on this machine
  --render PATH             the orvani-render they run (default: beside this program)
  --render-arg ARG          an argument for every local node (may be repeated)
  --node HOST:PORT          the node interface of a node (may be repeated)
  --nodes-dns NAME:PORT     every address NAME resolves to is a node interface (Kubernetes:
                            the headless Service of the nodes)
  --node-secret-file FILE   the secret of the node interfaces (first line); or
                            ORVANI_NODE_SECRET; generated for local nodes
  --keep-alive-timeout S    a session without keep-alive for S seconds is ended (180)
  --poll MS                 how often each node is asked for its load (1000)
  --node-timeout MS         how long a node may take to answer (2000)
  --misses N                unanswered polls in a row that take a node out (2)
  --secure-nodes            clients reach the nodes over TLS (set when a TLS proxy stands
                            in front of each node); else a client asking for TLS is told so
  --help, --version

Orvani uses it when started without WRPSERVER; point its services.conf at it:
  DistributorHttpUrl=http://127.0.0.1:8090
and start Orvani with USESSL=NO unless the nodes are behind TLS.
)";
}

} // namespace orvani::distributor
