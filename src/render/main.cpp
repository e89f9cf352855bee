// orvani-render: the project's own rendering server. Parses the command line, starts Chromium
// and the HTTP server, and serves until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <string>
#include <vector>

#include "render/renderoptions.h"
#include "render/renderserver.h"

int main(int argc, char** argv) {
  using namespace orvani::render;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  TParsedOptions parsed = ParseRenderOptions(arguments);
  if (!parsed.Options) {
    std::cerr << "orvani-render: " << parsed.Error << std::endl;
    return 2;
  }
  if (parsed.Options->ShowHelp) {
    std::cout << RenderHelpText();
    return 0;
  }
  if (parsed.Options->ShowVersion) {
    std::cout << RenderVersionText() << std::endl;
    return 0;
  }
  // The signals are taken by sigwait below; every thread started from here on inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    TRenderServer server(*parsed.Options);
    server.Start();
    std::cout << "orvani-render listening on " << server.BaseUrl() << std::endl;
    if (!server.NodeBaseUrl().empty()) {
      std::cout << "orvani-render node interface on " << server.NodeBaseUrl() << std::endl;
    }
    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    std::cout << "orvani-render: stopping" << std::endl;
    server.Stop();
  } catch (const std::exception& e) {
    std::cerr << "orvani-render: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
