// A private directory for one test.
#include "support/scratchdir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace orvani::test {

// Builds the name in a char buffer that mkdtemp rewrites in place, and keeps the result in path_,
// under which WriteFile and the destructor work.
TScratchDir::TScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvani-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkdtemp needs a terminated string, and the range copied above leaves the terminator out.
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = name.data();
}

TScratchDir::~TScratchDir() {
  std::error_code ignored; // a test that failed half-way may have left anything behind
  // The error_code overload reports a failed removal without throwing filesystem_error out of the
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

void TScratchDir::WriteFile(const std::string& name, const std::string& content) const {
  const std::filesystem::path file = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

} // namespace orvani::test
