// Fuzz target of the services file: any bytes read without fault.
#include "platform/net/services.h"

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const orvani::TServices services = orvani::LoadServices(
      orvani::fuzz::WriteScratchFile("services.conf", orvani::fuzz::AsText(data, size)));
  (void)services;
  return 0;
}
