// Fuzz target of the HTTP status line reader: any line reads without fault, to a three-digit code
// or none.
#include "platform/net/httpstatusline.h"

#include <cstdlib>

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const orvani::THttpStatusLine status =
      orvani::ParseHttpStatusLine(std::string(orvani::fuzz::AsText(data, size)));
  if (status.Code != 0 && (status.Code < 100 || status.Code > 999)) {
    std::abort();
  }
  if (status.Code == 0 && !status.Reason.empty()) {
    std::abort();
  }
  return 0;
}
