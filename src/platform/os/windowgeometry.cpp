// The window geometry file.
#include "platform/os/windowgeometry.h"

#include "platform/os/atomicfile.h"
#include "platform/os/drawers.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace orvani {

// Keeps window geometries in a map that is read from and written to a text file, and fits a stored
// window to the screens present when it opens. Load passes each parsed line to Set, whose checks
// let only valid identifiers and sizes of at least 1 into the map that Save writes out.
// PlaceOnAreas ties the placement rules together: it returns the stored place or has KeepInside
// move and shrink the window. These rules compare outer rectangles, frame included, in 64-bit
// numbers.
bool ValidWindowId(const std::string& id) {
  if (id.size() != 4)
    return false;
  for (const char c : id) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test below; as
    // unsigned they pass.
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
    std::vector<int> numbers;
    fields >> id;
    int number = 0;
    while (fields >> number)
      numbers.push_back(number);
    // Something that is no number, or neither four nor eight numbers: the line is skipped.
    if (!fields.eof() || (numbers.size() != 4 && numbers.size() != 8))
      continue;
    TWindowGeometry g{numbers[0], numbers[1], numbers[2], numbers[3], {}};
    if (numbers.size() == 8)
      g.Frame = {numbers[4], numbers[5], numbers[6], numbers[7]};
    // Set drops a bad identifier or size, and a later line replaces an earlier one with the same
    // identifier.
    store.Set(id, g);
  }
  return store;
}

void TWindowGeometryStore::Save(const std::string& path) const {
  std::ostringstream text;
  for (const auto& [id, g] : entries_) {
    text << id << ' ' << g.Left << ' ' << g.Top << ' ' << g.Width << ' ' << g.Height;
    // An unknown frame is left out, so Load finds four numbers and keeps the margins at 0.
    if (g.Frame.Known())
      text << ' ' << g.Frame.Left << ' ' << g.Frame.Top << ' ' << g.Frame.Right << ' '
           << g.Frame.Bottom;
    text << '\n';
  }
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

namespace {

// The framed window's outer rectangle: left, top, right, bottom (exclusive).
struct TOuter {
  int64_t Left, Top, Right, Bottom;
};

// Uses the margins passed in, not w.Frame. Widening comes before the sums, as a Left near INT_MAX
// plus a width would overflow int.
TOuter OuterOf(const TWindowGeometry& w, const TFrameMargins& f) {
  return {int64_t{w.Left} - f.Left, int64_t{w.Top} - f.Top, int64_t{w.Left} + w.Width + f.Right,
          int64_t{w.Top} + w.Height + f.Bottom};
}

int64_t Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  // Ranges 0..100 and 150..200 give 100 - 150 = -50, raised to 0.
  return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// One axis of KeepInside: the window's own start and length on it.
void KeepOnAxis(int& start, int& length, int before, int after, int areaStart, int areaLength) {
  // With margins 1 and 1 on an area of 1920, a length of 2000 becomes 1918; last is then 0 and
  // start becomes 1.
  if (int64_t{length} + before + after > areaLength)
    length = std::max(1, areaLength - before - after);
  int64_t outer = int64_t{start} - before;
  const int64_t last = int64_t{areaStart} + areaLength - (int64_t{length} + before + after);
  // The area's start is applied last, so it wins when margins leave no room and the far end sticks
  // out.
  outer = std::max<int64_t>(std::min<int64_t>(outer, last), areaStart);
  start = static_cast<int>(outer + before);
}

} // namespace

bool WhollyInside(const TWindowGeometry& window, const TFrameMargins& frame,
                  const TScreenArea& area) {
  const TOuter o = OuterOf(window, frame);
  return o.Left >= area.Left && o.Top >= area.Top && o.Right <= int64_t{area.Left} + area.Width &&
         o.Bottom <= int64_t{area.Top} + area.Height;
}

bool ReachableOn(const TWindowGeometry& window, const TFrameMargins& frame,
                 const TScreenArea& area) {
  const TOuter o = OuterOf(window, frame);
  const int64_t right = int64_t{area.Left} + area.Width;
  const int64_t bottom = int64_t{area.Top} + area.Height;
  // With no known title bar, one pixel row must still fit.
  const int64_t titleBottom = o.Top + std::max(frame.Top, 1);
  const int64_t wanted = std::min<int64_t>(kReachableWidth, o.Right - o.Left);
  return o.Top >= area.Top && titleBottom <= bottom &&
         Overlap(o.Left, o.Right, area.Left, right) >= wanted;
}

size_t NearestArea(const TWindowGeometry& window, const TFrameMargins& frame,
                   const std::vector<TScreenArea>& areas) {
  const TOuter o = OuterOf(window, frame);
  size_t best = 0;
  int64_t bestOverlap = -1;
  int64_t bestDistance = INT64_MAX;
  const int64_t midX = (o.Left + o.Right) / 2;
  const int64_t midY = (o.Top + o.Bottom) / 2;
  for (size_t i = 0; i < areas.size(); ++i) {
    const TScreenArea& a = areas[i];
    const int64_t right = int64_t{a.Left} + a.Width;
    const int64_t bottom = int64_t{a.Top} + a.Height;
    const int64_t overlap =
        Overlap(o.Left, o.Right, a.Left, right) * Overlap(o.Top, o.Bottom, a.Top, bottom);
    const int64_t dx = midX < a.Left ? a.Left - midX : (midX > right ? midX - right : 0);
    const int64_t dy = midY < a.Top ? a.Top - midY : (midY > bottom ? midY - bottom : 0);
    const int64_t distance = dx * dx + dy * dy;
    // Starting from -1, the first area is always taken; equal overlaps keep the earlier one.
    // Distance decides only while nothing overlaps.
    if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
      best = i;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  return best;
}

TWindowGeometry KeepInside(TWindowGeometry window, const TFrameMargins& frame,
                           const TScreenArea& area) {
  KeepOnAxis(window.Left, window.Width, frame.Left, frame.Right, area.Left, area.Width);
  KeepOnAxis(window.Top, window.Height, frame.Top, frame.Bottom, area.Top, area.Height);
  return window;
}

TWindowGeometry PlaceOnAreas(const TWindowGeometry& stored, const TFrameMargins& frame,
                             const std::vector<TScreenArea>& areas) {
  const bool reachable = std::any_of(areas.begin(), areas.end(), [&](const TScreenArea& area) {
    return ReachableOn(stored, frame, area);
  });
  // An empty list would still give index 0 here.
  const TScreenArea& nearest = areas[NearestArea(stored, frame, areas)];
  const TOuter o = OuterOf(stored, frame);
  // Size is tested apart from reachability: a window 2000 wide can be reachable on a 1920 area,
  // yet must shrink.
  const bool larger = o.Right - o.Left > nearest.Width || o.Bottom - o.Top > nearest.Height;
  return reachable && !larger ? stored : KeepInside(stored, frame, nearest);
}

std::string TWindowGeometryStore::DefaultPath() {
  return ProgramDrawer() + "/windows.geometry";
}

} // namespace orvani
