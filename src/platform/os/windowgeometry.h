// The positions and sizes of windows, kept by their four-character identifiers in a small text
// file of the program drawer ("windows.geometry"), one line per window: "ORVN 10 20 640 480"
// (identifier, left, top, width, height of the window's own area, without the frame a window
// manager draws around it), followed, when it was known, by the frame's four widths
// ("ORVN 10 20 640 480 1 20 1 5": left, top, right, bottom). Position and size are stored and
// restored in the same reference, so that a window comes back exactly where it was.
// Also the placement rules that keep a window wholly on a screen.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvani {

// The widths of the frame around a window: the title bar is the top one.
struct TFrameMargins {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool Known() const { return Left != 0 || Top != 0 || Right != 0 || Bottom != 0; }
  bool operator==(const TFrameMargins&) const = default;
};

// A window's own area (without its frame) in screen coordinates, and its frame.
struct TWindowGeometry {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  TFrameMargins Frame; // all 0 when not known
  bool operator==(const TWindowGeometry&) const = default;
};

// A screen's area for windows (without panels and docks).
struct TScreenArea {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// The window with the frame lies wholly inside the area.
bool WhollyInside(const TWindowGeometry& window, const TFrameMargins& frame,
                  const TScreenArea& area);
// The user can reach the window on the area: the top of its frame (the title bar) lies inside
// the area's height and at least kReachableWidth pixels of it (or all of a narrower window)
// inside its width. A window that hangs off the bottom or a side otherwise is left so.
inline constexpr int kReachableWidth = 100;
bool ReachableOn(const TWindowGeometry& window, const TFrameMargins& frame,
                 const TScreenArea& area);
// The index of the area nearest to the framed window: the one it overlaps most, else the one
// closest to its middle. areas must not be empty.
size_t NearestArea(const TWindowGeometry& window, const TFrameMargins& frame,
                   const std::vector<TScreenArea>& areas);
// The window moved, and first made smaller where it is larger than the area, so that it lies
// with its frame wholly inside the area; a window already inside stays as it is.
TWindowGeometry KeepInside(TWindowGeometry window, const TFrameMargins& frame,
                           const TScreenArea& area);

// Where a stored window opens: at its stored place when its title bar is reachable on one of the
// areas and the window is no larger than its nearest area; otherwise kept inside that nearest
// area (a place off the screens, or one stored on a larger screen or at a smaller scale factor).
// areas must not be empty.
TWindowGeometry PlaceOnAreas(const TWindowGeometry& stored, const TFrameMargins& frame,
                             const std::vector<TScreenArea>& areas);

// A window identifier is exactly four printable characters other than blanks.
bool ValidWindowId(const std::string& id);

class TWindowGeometryStore {
public:
  // Reads a file; a missing file gives an empty store, lines that do not parse (wrong identifier,
  // neither four nor eight numbers, a width or height below 1) are skipped.
  static TWindowGeometryStore Load(const std::string& path);
  // Writes the whole store beside path and renames it over path. Raises std::runtime_error when
  // the file cannot be written.
  void Save(const std::string& path) const;

  std::optional<TWindowGeometry> Get(const std::string& id) const;
  // Ignores an invalid identifier or a geometry without area.
  void Set(const std::string& id, const TWindowGeometry& geometry);
  size_t Size() const { return entries_.size(); }

  // The file of the program drawer.
  static std::string DefaultPath();

private:
  std::map<std::string, TWindowGeometry> entries_;
};

} // namespace orvani
