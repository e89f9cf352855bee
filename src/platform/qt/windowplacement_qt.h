// Where the program's windows open: wholly on a screen, the first time at a size that shows all of
// their content, over the main window on the main window's screen. A window with an identifier
// opens where it was left (windowid_qt.h), moved back onto the nearest screen when that place
// lies off the screens.
#pragma once

#include <optional>

#include "platform/os/windowgeometry.h"

class QWidget;

namespace orvani {

// The window's own geometry and the frame the window manager drew around it (0 while unknown).
TWindowGeometry GeometryOf(const QWidget* window);

// Places a top-level window that is about to open: at stored when given (kept on the screens),
// else at its first size over the main window. Run from the window's show event.
void PlaceWindow(QWidget* window, const std::optional<TWindowGeometry>& stored);

// From now on every top-level window of the program without an identifier is placed by
// PlaceWindow at its first opening.
void InstallWindowPlacement();

} // namespace orvani
