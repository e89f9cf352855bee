// Stand-in for ProgramDrawer() while the drawers unit is not yet on this branch. It is weak, so
// that the real definition wins wherever both are linked; it follows the documented rule
// ($ORVANI_HOME, else $XDG_CONFIG_HOME/orvani, else ~/.config/orvani) without creating anything.
// Include it from exactly one file of a test program; remove it once drawers are on main.
#pragma once

#include <cstdlib>
#include <string>

namespace orvani {

[[gnu::weak]] std::string ProgramDrawer() {
  if (const char* home = std::getenv("ORVANI_HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0') {
    return std::string(config) + "/orvani";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/orvani";
}

} // namespace orvani
