// Where the settings file lives. Kept apart from the store so that the store links without the
// program drawer layer.
#include "platform/os/drawers.h"
#include "settings/prefsunit.h"

namespace orvani {

std::string SettingsFileName() {
  return ProgramDrawer() + "/" + ProgramName() + ".ini";
}

} // namespace orvani
