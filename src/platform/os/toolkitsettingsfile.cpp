/*
 * Keeps two settings as name=value lines: loading starts from empty fields and fills in what it
 * finds, while saving rewrites the whole file, so other lines in it are lost.
 */
#include "platform/os/toolkitsettingsfile.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/os/atomicfile.h"
#include "platform/os/drawers.h"

namespace orvani {

TToolkitSettings LoadToolkitSettings(const std::string& path) {
  TToolkitSettings settings;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The first equals sign splits, so a value may hold more of them; a repeated name keeps its
    // last value.
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (name == "Style")
      settings.Style = value;
    else if (name == "Font")
      settings.Font = value;
  }
  return settings;
}

void SaveToolkitSettings(const std::string& path, const TToolkitSettings& settings) {
  const std::string text = "Style=" + settings.Style + "\n" + "Font=" + settings.Font + "\n";
  if (const int error = ReplaceFileContents(path, text); error != 0)
    throw std::runtime_error("Cannot write " + path + ": " + std::strerror(error));
}

std::string ToolkitSettingsPath() {
  return ProgramDrawer() + "/toolkit.settings";
}

} // namespace orvani
