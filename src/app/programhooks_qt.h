// The program's start and end hooks on Qt. The window and thread work adds its hooks here.
#pragma once

#include "app/startup.h"

namespace orvani {

class TApplication;

// Hooks for the running application object: the TLS layer, the distributor's addresses from the
// services configuration, the application's identity and the GUI loop (run only once windows
// exist, see TProgramHooks::CreateWindows).
TProgramHooks MakeProgramHooks(TApplication& application);

} // namespace orvani
