// The toolkit's own settings for this program: the widget style and the font of all windows, kept
// in "toolkit.settings" in the program drawer (lines "Style=Fusion", "Font=<Qt font text>") and
// edited in a small window with "Save", "Use" and "Cancel".
#pragma once

#include <string>

class QWidget;

namespace orvani {

struct TToolkitSettings {
  std::string Style; // a name of QStyleFactory::keys(); "" = the platform's default
  std::string Font;  // QFont::toString(); "" = the platform's default
};

TToolkitSettings LoadToolkitSettings(const std::string& path);
// Raises std::runtime_error when the file cannot be written.
void SaveToolkitSettings(const std::string& path, const TToolkitSettings& settings);
std::string ToolkitSettingsPath();

// Gives the application the style and font; an unknown style or font text changes nothing.
void ApplyToolkitSettings(const TToolkitSettings& settings);

// The settings window, modal to parent. "Use" applies the choice for this run, "Save" also writes
// it (a file that cannot be written is reported in a message box), "Cancel" changes nothing.
void OpenToolkitSettingsWindow(QWidget* parent);

} // namespace orvani
