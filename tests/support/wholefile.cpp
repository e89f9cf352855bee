// Whole-file helpers for tests.
#include "support/wholefile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvani::test {

// Opened in binary mode so that no platform translates line ends and the string holds exactly the
// bytes on disk.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing before the check flushes the buffer, so a write that fails only then still raises; the
  // destructor would drop that failure silently.
  out.close();
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

} // namespace orvani::test
