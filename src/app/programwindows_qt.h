// The program's windows: created once by AppStart, in their fixed order, kept in their shared
// references for the whole run, and disposed of with the application object at the end.
#pragma once

namespace orvani {

class TApplication;

// Creates the windows in the program's order (the main window first; the others follow it as
// they are built) and makes the main window the application's main window. Also fills the search
// engine list from the settings, which the URL field's searches use.
void CreateProgramWindows(TApplication& application);

// Disposes of every window made by CreateProgramWindows, the main window last.
void DisposeProgramWindows();

} // namespace orvani
