// The command line of orvani-distributor: where it listens, its access token, which nodes form
// its pool (named, found by DNS, or started on this machine), and its times.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvani::distributor {

struct TDistributorOptions {
  std::string Address = "127.0.0.1";
  int Port = 8090;                   // 0: a free port
  std::string AccessToken;           // the "Bearer" clients must send; never printed
  std::string NodeSecret;            // the node interfaces' secret; never printed
  std::vector<std::string> NodeUrls; // node interfaces, "http://host:port"
  std::string NodesDns;              // "name:port": every address of name is a node interface
  int LocalNodes = 0;                // nodes to start on this machine
  std::string RenderPath;            // the orvani-render they run; "": found beside this program
  std::vector<std::string> RenderArguments; // given to every local node
  int KeepAliveSeconds = 180;               // a session without keep-alive this long is ended
  int PollMs = 1000;                        // how often each node is asked for its load
  int NodeTimeoutMs = 2000;                 // how long a node may take to answer
  int MissesBeforeOut = 2;                  // unanswered polls in a row that take a node out
  bool SecureNodes = false; // clients reach the nodes over TLS (a proxy in front of each)
  bool ShowHelp = false;
  bool ShowVersion = false;
};

struct TParsedDistributorOptions {
  std::optional<TDistributorOptions> Options;
  std::string Error;
};

// The options of argv, completed from the environment (ORVANI_DISTRIBUTOR_TOKEN,
// ORVANI_NODE_SECRET); the access token defaults to the one the client program carries.
TParsedDistributorOptions ParseDistributorOptions(const std::vector<std::string>& arguments);

std::string DistributorHelpText();
std::string DistributorVersionText(); // "orvani-distributor 0.7"

} // namespace orvani::distributor
