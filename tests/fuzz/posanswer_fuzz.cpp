// Feeds arbitrary bytes to the reader of position lookup answers and checks its promises: a
// reported link is a non-empty line and its rectangle holds no negative number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/posanswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto answer = orvani::ParsePosAnswer(text);
  if (answer) {
    const orvani::TRect& r = answer->LinkRect;
    if (answer->Link.empty() || answer->Link.find_first_of("\r\n") != std::string::npos ||
        r.Left < 0 || r.Top < 0 || r.Right < 0 || r.Bottom < 0) {
      abort();
    }
  }
  return 0;
}
