// orvani-terravue [--settings FILE]: stands in for the map viewer MUITerravue. It opens the
// scripting port "TERRAVUE.1" and shows each "goto lat lon zoom" as an OpenStreetMap address,
// opened with the command set as "Command=" in its settings (default:
// <program drawer>/orvani-terravue.conf), else with the desktop's URL opener. "QUIT" ends it.
#include "integrations/handoffadapter.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  std::string settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--settings" && i + 1 < argc) {
      settings = argv[++i];
    } else {
      std::cerr << "usage: orvani-terravue [--settings FILE]" << std::endl;
      return 2;
    }
  }
  if (settings.empty())
    settings = orvani::AdapterSettingsPath("orvani-terravue");
  return orvani::RunHandOffAdapter("TERRAVUE", settings, orvani::TerravueCommand,
                                   orvani::DefaultOpeners());
}
