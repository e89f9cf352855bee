// orvani-distributor: hands out rendering sessions on a pool of orvani-render nodes. Parses the
// command line, starts local nodes when asked, and serves until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

#include "distributor/distoptions.h"
#include "distributor/distributorservice.h"
#include "distributor/localnodes.h"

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
  // The signals are taken by sigwait below; every thread started from here on inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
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
        options.NodeUrls.push_back(node.InterfaceUrl);
      }
    }
    TDistributorService service(options);
    service.Start();
    std::cout << "orvani-distributor listening on " << service.BaseUrl() << " with "
              << service.Table().Capacity() << " sessions of room" << std::endl;
    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    std::cout << "orvani-distributor: stopping" << std::endl;
    service.Stop();
  } catch (const std::exception& e) {
    std::cerr << "orvani-distributor: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
