// A fresh private directory for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

namespace orvani::test {

class TScratchDrawer {
public:
  TScratchDrawer();  // makes a new directory under $TMPDIR (else /tmp)
  ~TScratchDrawer(); // removes it recursively
  TScratchDrawer(const TScratchDrawer&) = delete;
  TScratchDrawer& operator=(const TScratchDrawer&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const;

private:
  std::string path_;
};

// The bytes of a file; raises std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Writes bytes to a file, replacing it; raises std::runtime_error on failure.
void WriteWholeFile(const std::string& path, const std::string& bytes);

} // namespace orvani::test
