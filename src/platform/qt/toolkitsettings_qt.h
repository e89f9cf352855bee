// The toolkit's own settings for this program: the widget style (a name of QStyleFactory::keys())
// and the font of all windows (QFont::toString()), kept in "toolkit.settings" in the program
// drawer (platform/os/toolkitsettingsfile.h) and edited in a small window with "Save", "Use" and
// "Cancel".
#pragma once

#include <string>

#include "platform/os/toolkitsettingsfile.h"

class QWidget;

namespace orvani {

// Gives the application the style and font; an unknown style or font text changes nothing.
void ApplyToolkitSettings(const TToolkitSettings& settings);

// The settings window, modal to parent. "Use" applies the choice for this run, "Save" also writes
// it (a file that cannot be written is reported in a message box), "Cancel" changes nothing.
void OpenToolkitSettingsWindow(QWidget* parent);

} // namespace orvani
