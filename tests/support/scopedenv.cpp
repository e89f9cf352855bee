// Environment variables changed for one test.
#include "support/scopedenv.h"

#include <cstdlib>

namespace orvani::test {

namespace {

// An empty optional means the variable is absent, which differs from being set to an empty string.
void Put(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

} // namespace

TScopedEnv::TScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name)) {
  // Copied before Put runs, because setenv or unsetenv may invalidate the pointer from getenv.
  if (const char* old = std::getenv(name_.c_str())) {
    previous_ = old;
  }
  Put(name_, value);
}

TScopedEnv::~TScopedEnv() {
  Put(name_, previous_);
}

} // namespace orvani::test
