// Fuzz target of the server version text: any text parses without fault, and a known version
// decides the features by its numbers alone.
#include "protocol/serverversion.h"

#include <cstdlib>

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvani::TServerVersion version;
  const bool known =
      orvani::ParseServerVersion(version, std::string(orvani::fuzz::AsText(data, size)));
  if (known && version.PosLookupAvailable != orvani::IsVersBiggerAs(version, 0, 3)) {
    std::abort();
  }
  if (!known && version.ServerMajor >= 0) {
    std::abort();
  }
  return 0;
}
