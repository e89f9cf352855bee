// TScratchDir: a private directory for one test (mode 0700 under the system's temporary
// directory), removed with everything in it when the test ends.
#pragma once

#include <string>

namespace orvani {

class TScratchDir {
public:
  explicit TScratchDir(const std::string& prefix = "orvani-test");
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

} // namespace orvani
