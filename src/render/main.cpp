// orvani-render: the project's own rendering server. Parses the command line, starts Chromium
// and the HTTP server, and serves until SIGINT or SIGTERM.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os/serveroptions.h"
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
  // Every thread started from here on inherits the blocked signals, so they reach the wait below.
  const sigset_t stopSignals = orvani::BlockStopSignals();
  try {
    TRenderServer server(*parsed.Options);
    server.Start();
    std::cout << "orvani-render listening on " << server.BaseUrl() << std::endl;
    if (!server.NodeBaseUrl().empty()) {
      std::cout << "orvani-render node interface on " << server.NodeBaseUrl() << std::endl;
    }
    orvani::WaitForStopSignal(stopSignals);
    std::cout << "orvani-render: stopping" << std::endl;
    server.Stop();
  } catch (const std::exception& e) {
    std::cerr << "orvani-render: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
