// Scratch directories and whole-file helpers for tests.
#include "support/scratch_drawer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvani::test {

// Creates the directory with mkdtemp, which fills in the X characters of the pattern in place, so
// the same string then holds the real path. An empty TMPDIR counts as unset.
TScratchDrawer::TScratchDrawer() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvani-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    throw std::runtime_error("cannot make a scratch directory from " + pattern);
  }
  path_ = pattern;
}

TScratchDrawer::~TScratchDrawer() {
  std::error_code ignored; // a test that left a read-only directory behind must not abort here
  // Only the top directory regains its owner permissions; without them its entries could not be
  // listed or removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TScratchDrawer::File(const std::string& name) const {
  return path_ + "/" + name;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream bytes;
  // An empty file sets failbit on bytes, not an exception, and the result is an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing flushes the buffer, so a late write error shows in the check below.
  out.close();
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

} // namespace orvani::test
