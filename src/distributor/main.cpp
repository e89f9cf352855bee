// orvani-distributor: hands out rendering sessions on a pool of orvani-render nodes. Parses the
// command line, starts local nodes when asked, and serves until SIGINT or SIGTERM.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "distributor/distoptions.h"
#include "distributor/distributorservice.h"
#include "distributor/localnodes.h"
#include "platform/os/serveroptions.h"

// Checks the command line, answers help and version at once, and otherwise runs the service
// between blocking the stop signals and waiting for them. Local nodes are up before the service is
// built, because their URLs go into its options. The exit status is 2 for a bad command line, 1
// for an exception and 0 otherwise.
int main(int argc, char** argv) {
  using namespace orvani::distributor;
  TParsedDistributorOptions parsed =
      ParseDistributorOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.Options) {
    std::cerr << "orvani-distributor: " << parsed.Error << std::endl;
    return 2;
  }
  TDistributorOptions& options = *parsed.Options;
  if (options.ShowHelp) {
    std::cout << DistributorHelpText();
    return 0;
  }
  if (options.ShowVersion) {
    std::cout << DistributorVersionText() << std::endl;
    return 0;
  }
  // Every thread started from here on inherits the blocked signals, so they reach the wait below.
  const sigset_t stopSignals = orvani::BlockStopSignals();
  try {
    // Declared before the service and so destroyed after it: the nodes are still running while the
    // service stops, also when an exception unwinds the block.
    std::unique_ptr<TLocalNodes> local;
    if (options.LocalNodes > 0) {
      const std::string render =
          options.RenderPath.empty() ? TLocalNodes::FindRender() : options.RenderPath;
      if (render.empty()) {
        throw std::runtime_error("orvani-render was not found (give --render PATH)");
      }
      local = std::make_unique<TLocalNodes>(options.LocalNodes, render, options.NodeSecret,
                                            options.RenderArguments);
      for (const TLocalNode& node : local->Nodes()) {
        std::cout << "orvani-distributor: node " << node.Number << " pid " << node.Pid
                  << ", interface " << node.InterfaceUrl << ", clients reach it at "
                  << node.ClientAddress << std::endl;
        // The constructor returned, so each node has reported its URL. From here on the service
        // gets local nodes in the same list as those named on the command line.
        options.NodeUrls.push_back(node.InterfaceUrl);
      }
    }
    TDistributorService service(options);
    service.Start();
    std::cout << "orvani-distributor listening on " << service.BaseUrl() << " with "
              << service.Table().Capacity() << " sessions of room" << std::endl;
    // Blocks the main thread while the service works on its own threads.
    orvani::WaitForStopSignal(stopSignals);
    std::cout << "orvani-distributor: stopping" << std::endl;
    service.Stop();
  } catch (const std::exception& e) {
    std::cerr << "orvani-distributor: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
