// Fuzz target of the IFF FTXT reader: any bytes must read without fault, the text must hold no zero
// byte and be no longer than the stream, and writing the text and reading it back must give it
// again.
#include "platform/ftxtcodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view stream(reinterpret_cast<const char*>(data), size);
  std::string text = orvani::DecodeFtxt(stream);
  if (text.find('\0') != std::string::npos || text.size() > size)
    std::abort();
  std::optional<std::string> again = orvani::EncodeFtxt(text);
  if (!again || orvani::DecodeFtxt(*again) != text)
    std::abort();
  return 0;
}
