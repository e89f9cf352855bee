// The options that make orvani-render a node of an orvani-distributor pool: the port of its node
// interface, the secret that guards it, and the address clients reach the server at.
#pragma once

#include <string>

namespace orvani::render {

struct TNodeOptions {
  int Port = -1;             // the node interface's port; -1: no node interface, 0: a free one
  std::string Address;       // where it listens; "": the server's own --listen address
  std::string Secret;        // from --node-secret-file or ORVANI_NODE_SECRET; never printed
  std::string PublicAddress; // host:port clients reach; "": the server's listen address and port

  bool Enabled() const { return Port >= 0; }
};

// Takes one option of the command line when it is a node option: true, with ok telling whether
// its value was good. False for any other name.
bool ParseNodeOption(const std::string& name, const std::string& value, TNodeOptions& options,
                     bool& ok);
// Completes the node options from the environment (ORVANI_NODE_SECRET, ORVANI_PUBLIC_ADDRESS)
// and checks them against the server's listen address: an error text, or "" when they can be
// used.
std::string FinishNodeOptions(TNodeOptions& options, const std::string& listenAddress);

// The lines of --help that describe them.
std::string NodeHelpText();

} // namespace orvani::render
