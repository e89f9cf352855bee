// Private directories for tests.
#include "support/scratchdir.h"

#include <filesystem>
#include <stdexcept>
#include <stdlib.h>

namespace orvani {

TScratchDir::TScratchDir(const std::string& prefix) {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/" + prefix + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("Cannot make a scratch directory from " + pattern);
  path_ = pattern;
}

TScratchDir::~TScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

} // namespace orvani
