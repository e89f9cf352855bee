// Whole-file reads and writes for tests that compare files byte for byte.
#pragma once

#include <string>

namespace orvani::test {

// The bytes of a file; raises std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Writes bytes to a file, replacing it; raises std::runtime_error on failure.
void WriteWholeFile(const std::string& path, const std::string& bytes);

} // namespace orvani::test
