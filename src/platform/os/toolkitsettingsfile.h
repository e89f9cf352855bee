// The file of the toolkit's own settings for this program, "toolkit.settings" in the program
// drawer: lines "Style=Fusion" and "Font=<the toolkit's font text>". The toolkit layer applies
// and edits them (platform/qt/toolkitsettings_qt.h).
#pragma once

#include <string>

namespace orvani {

struct TToolkitSettings {
  std::string Style; // a name of the toolkit's styles; "" = the platform's default
  std::string Font;  // the toolkit's font text; "" = the platform's default
};

// A missing or unreadable file gives the defaults; lines that are not Style= or Font= are skipped.
TToolkitSettings LoadToolkitSettings(const std::string& path);
// Raises std::runtime_error when the file cannot be written.
void SaveToolkitSettings(const std::string& path, const TToolkitSettings& settings);
std::string ToolkitSettingsPath();

} // namespace orvani
