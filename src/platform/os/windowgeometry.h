// The positions and sizes of windows, kept by their four-character identifiers in a small text
// file of the program drawer ("windows.geometry"), one line per window: "ORVN 10 20 640 480"
// (identifier, left, top, width, height).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace orvani {

struct TWindowGeometry {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TWindowGeometry&) const = default;
};

// A window identifier is exactly four printable characters other than blanks.
bool ValidWindowId(const std::string& id);

class TWindowGeometryStore {
public:
  // Reads a file; a missing file gives an empty store, lines that do not parse (wrong identifier,
  // not four numbers, a width or height below 1) are skipped.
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
