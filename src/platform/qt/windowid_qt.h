// Window identifiers: a window given a four-character identifier gets back the position and size
// it had when it was last closed, in this run or an earlier one (see windowgeometry.h).
#pragma once

#include <string>

class QWidget;

namespace orvani {

// Gives a top-level window its identifier. Each time it is shown it takes the stored geometry of
// that identifier (moved back onto the nearest screen when it would lie off the screens, see
// windowplacement_qt.h), or without one its first place; each time it is hidden or closed its
// geometry is stored and the file written. An invalid identifier is ignored.
void SetWindowId(QWidget* window, const std::string& id);
std::string WindowId(const QWidget* window);

// Stores the geometry of every shown window with an identifier and writes the file (at the end of
// the GUI loop, for windows still open).
void SaveAllWindowGeometry();

// The geometry file in use: TWindowGeometryStore::DefaultPath() unless set (tests). Setting it
// drops what was read before.
void SetWindowGeometryFile(const std::string& path);

} // namespace orvani
