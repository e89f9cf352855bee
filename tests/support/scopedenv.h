// TScopedEnv: sets or unsets an environment variable for the life of the object, then restores it.
#pragma once

#include <optional>
#include <string>

namespace orvani::test {

class TScopedEnv {
public:
  // value nullopt unsets the variable.
  TScopedEnv(std::string name, std::optional<std::string> value);
  ~TScopedEnv();
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
  std::string name_;
  std::optional<std::string> previous_;
};

} // namespace orvani::test
