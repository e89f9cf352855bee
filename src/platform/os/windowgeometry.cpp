// The window geometry file.
#include "platform/os/windowgeometry.h"

#include "platform/os/atomicfile.h"
#include "platform/os/drawers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace orvani {

bool ValidWindowId(const std::string& id) {
  if (id.size() != 4)
    return false;
  for (const char c : id) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F)
      return false;
  }
  return true;
}

TWindowGeometryStore TWindowGeometryStore::Load(const std::string& path) {
  TWindowGeometryStore store;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id;
    TWindowGeometry g;
    std::string rest;
    if (!(fields >> id >> g.Left >> g.Top >> g.Width >> g.Height) || (fields >> rest))
      continue;
    store.Set(id, g);
  }
  return store;
}

void TWindowGeometryStore::Save(const std::string& path) const {
  std::ostringstream text;
  for (const auto& [id, g] : entries_)
    text << id << ' ' << g.Left << ' ' << g.Top << ' ' << g.Width << ' ' << g.Height << '\n';
  if (const int error = ReplaceFileContents(path, text.str()); error != 0)
    throw std::runtime_error("Cannot write " + path + ": " + std::strerror(error));
}

std::optional<TWindowGeometry> TWindowGeometryStore::Get(const std::string& id) const {
  const auto it = entries_.find(id);
  if (it == entries_.end())
    return std::nullopt;
  return it->second;
}

void TWindowGeometryStore::Set(const std::string& id, const TWindowGeometry& geometry) {
  if (!ValidWindowId(id) || geometry.Width < 1 || geometry.Height < 1)
    return;
  entries_[id] = geometry;
}

std::string TWindowGeometryStore::DefaultPath() {
  return ProgramDrawer() + "/windows.geometry";
}

} // namespace orvani
