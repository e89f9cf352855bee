// Fuzz target of the distributor's start answer (XML): any bytes read without fault; an answer
// that names a server has no error text, one that names none has one.
#include "session/wrpdistanswer.h"

#include <cstdlib>

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const orvani::TStartAnswer answer =
      orvani::ReadStartAnswer(std::string(orvani::fuzz::AsText(data, size)));
  if (answer.NamesServer != answer.ErrorText.empty()) {
    std::abort();
  }
  (void)orvani::StartRefusedText(403, std::string(orvani::fuzz::AsText(data, size)));
  return 0;
}
