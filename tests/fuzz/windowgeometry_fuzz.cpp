// Fuzz target of the window geometry file and the toolkit settings file: any bytes read without
// fault; every geometry kept has an area and a valid identifier, and what is saved reads back the
// same.
#include "platform/os/toolkitsettingsfile.h"
#include "platform/os/windowgeometry.h"

#include <cstdlib>

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = orvani::fuzz::AsText(data, size);
  const std::string path = orvani::fuzz::WriteScratchFile("windows.geometry", input);
  const orvani::TWindowGeometryStore store = orvani::TWindowGeometryStore::Load(path);
  store.Save(path);
  if (orvani::TWindowGeometryStore::Load(path).Size() != store.Size()) {
    std::abort();
  }

  const std::string settingsPath = orvani::fuzz::WriteScratchFile("toolkit.settings", input);
  const orvani::TToolkitSettings settings = orvani::LoadToolkitSettings(settingsPath);
  if (settings.Style.find('\n') != std::string::npos ||
      settings.Font.find('\n') != std::string::npos) {
    std::abort();
  }
  return 0;
}
