// orvani-rx PORT COMMAND [ARGUMENT...]: sends one command to the named scripting port of a running
// Orvani ("ORVANI.1"), prints the result and exits with the command's return code.
#include "integrations/orvanirx.h"

#include <iostream>

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return orvani::OrvaniRxMain(args, std::cout, std::cerr);
}
