// The program's windows: created once by AppStart, in their fixed order, kept in their shared
// references for the whole run, and disposed of with the application object at the end.
#pragma once

namespace orvani {

class TApplication;

// Loads the program logo, then creates the windows in the program's order, as far as they are
// built: the main window, the session waiting window, the bookmark name window, the About window,
// the download window, the bookmark manager, the busy window, the history window, the search window
// (which fills the search engine list), the engine editor and the settings window. Makes the main
// window the application's main window.
void CreateProgramWindows(TApplication& application);

// Disposes of every window made by CreateProgramWindows (and the itch.io chooser, when a lookup
// made one), the main window last. The logo is released separately (DestroyLogo), before the
// temporary drawer goes.
void DisposeProgramWindows();

} // namespace orvani
