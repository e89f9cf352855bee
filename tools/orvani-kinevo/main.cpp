// orvani-kinevo [--settings FILE]: stands in for the video player Kinevo. It opens the scripting
// port "KINEVO.1" and plays the address of each "SEARCH url" with the command set as "Command=" in
// its settings (default: <program drawer>/orvani-kinevo.conf); without one it uses the first of
// mpv, vlc, celluloid, totem, smplayer found, else the desktop's URL opener. "QUIT" ends it.
#include "integrations/handoffadapter.h"

int main(int argc, char** argv) {
  return orvani::HandOffAdapterMain(argc, argv, "orvani-kinevo", "KINEVO", orvani::KinevoCommand,
                                    orvani::DefaultPlayers());
}
