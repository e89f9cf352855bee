// TScratchDir: a private directory for one test, removed with everything in it afterwards.
#pragma once

#include <string>

namespace orvani::test {

class TScratchDir {
public:
  // Makes a new directory under $TMPDIR (else /tmp), as the environment stands at construction.
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file below the directory (name may hold subdirectories, which are made).
  void WriteFile(const std::string& name, const std::string& content) const;

private:
  std::string path_;
};

} // namespace orvani::test
