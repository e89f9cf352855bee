// The private drawers a whole-program test gives the orvani process: a program drawer, a
// temporary drawer and a runtime directory for its scripting port, all inside one scratch
// directory, and the environment that points the program at them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratchdir.h"

namespace orvani::test {

class TProgramScratch {
public:
  TProgramScratch() {
    for (const char* dir : {"home", "tmp", "run"}) {
      std::filesystem::create_directories(scratch_ / dir);
      std::filesystem::permissions(scratch_ / dir, std::filesystem::perms::owner_all);
    }
  }

  // The environment of the program: only these variables, plus the given extra entries.
  std::vector<std::string> Environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> environment{
        "PATH=/usr/bin:/bin", "HOME=" + scratch_.Path(), "ORVANI_HOME=" + (scratch_ / "home"),
        "TMPDIR=" + (scratch_ / "tmp"), "XDG_RUNTIME_DIR=" + (scratch_ / "run")};
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
  }

  // A file in the program drawer.
  std::string Home(const std::string& name) const { return scratch_ / ("home/" + name); }
  std::string operator/(const std::string& name) const { return scratch_ / name; }
  const std::string& Path() const { return scratch_.Path(); }

private:
  TScratchDir scratch_;
};

} // namespace orvani::test
