// Fuzz target of the reply line that orvani-rx reads from a port: any line parses without fault,
// and a reply that parsed formats back into a line that parses to the same reply.
#include "platform/os/ports.h"

#include <cstdlib>

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(orvani::fuzz::AsText(data, size));
  orvani::TPortReply reply;
  if (!orvani::ParseReplyLine(line, reply)) {
    return 0;
  }
  orvani::TPortReply again;
  const std::string formatted = orvani::FormatReplyLine(reply);
  if (!orvani::ParseReplyLine(formatted, again) || again.Rc != reply.Rc) {
    std::abort();
  }
  return 0;
}
