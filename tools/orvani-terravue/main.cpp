// orvani-terravue [--settings FILE]: stands in for the map viewer MUITerravue. It opens the
// scripting port "TERRAVUE.1" and shows each "goto lat lon zoom" as an OpenStreetMap address,
// opened with the command set as "Command=" in its settings (default:
// <program drawer>/orvani-terravue.conf), else with the desktop's URL opener. "QUIT" ends it.
#include "integrations/handoffadapter.h"

int main(int argc, char** argv) {
  return orvani::HandOffAdapterMain(argc, argv, "orvani-terravue", "TERRAVUE",
                                    orvani::TerravueCommand, orvani::DefaultOpeners());
}
