// orvani-kinevo [--settings FILE]: stands in for the video player Kinevo. It opens the scripting
// port "KINEVO.1" and plays the address of each "SEARCH url" with the command set as "Command=" in
// its settings (default: <program drawer>/orvani-kinevo.conf); without one it uses the first of
// mpv, vlc, celluloid, totem, smplayer found, else the desktop's URL opener. "QUIT" ends it.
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
      std::cerr << "usage: orvani-kinevo [--settings FILE]" << std::endl;
      return 2;
    }
  }
  if (settings.empty())
    settings = orvani::AdapterSettingsPath("orvani-kinevo");
  return orvani::RunHandOffAdapter("KINEVO", settings, orvani::KinevoCommand,
                                   orvani::DefaultPlayers());
}
