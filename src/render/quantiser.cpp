// Palette quantiser: exact colours when they fit, else median cut on a 6-bit histogram.
#include "render/quantiser.h"

#include "render/bands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvani::render {
namespace {

constexpr int kCellCount = 1 << 18; // 6 bits of each channel

constexpr uint32_t kColourMask = 0xFFFFFF;

// The histogram cell of a colour 0xRRGGBB: the top six bits of each channel.
uint32_t CellOf(uint32_t colour) {
  return (colour >> 18 & 63) << 12 | (colour >> 10 & 63) << 6 | (colour >> 2 & 63);
}

// The end of the run of pixels of pixel i's colour that starts at i, at most end.
size_t RunEnd(const uint32_t* pixels, size_t i, size_t end) {
  const uint32_t colour = pixels[i] & kColourMask;
  while (++i < end && (pixels[i] & kColourMask) == colour) {
  }
  return i;
}

// The page's own colours with every pixel's index, when there are at most `colors` of them.
// An open-addressed table of four times the largest palette keeps probes short; the last colour
// seen is kept apart, since most pixels of a page repeat their left neighbour.
bool TakeExactColours(const TPixelView& picture, size_t colors, TIndexedPicture& out) {
  constexpr uint32_t kSlots = 1024;
  constexpr uint32_t kUsed = 1u << 24;
  std::array<uint32_t, kSlots> keys{};
  std::array<uint8_t, kSlots> indexes{};
  const size_t count = static_cast<size_t>(picture.Width) * picture.Height;
  out.Indexes.resize(count);
  uint32_t last = kUsed; // no colour
  uint8_t lastIndex = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t colour = picture.Pixels[i] & kColourMask;
    if (colour != last) {
      uint32_t slot = (colour * 2654435761u) >> 22;
      while (keys[slot] != 0 && keys[slot] != (colour | kUsed)) {
        slot = (slot + 1) % kSlots;
      }
      if (keys[slot] == 0) {
        if (out.Palette.size() == colors) {
          out.Palette.clear();
          return false;
        }
        keys[slot] = colour | kUsed;
        indexes[slot] = static_cast<uint8_t>(out.Palette.size());
        out.Palette.push_back({static_cast<uint8_t>(colour >> 16),
                               static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)});
      }
      last = colour;
      lastIndex = indexes[slot];
    }
    out.Indexes[i] = lastIndex;
  }
  return true;
}

// An occupied histogram cell: its pixel count, the mean colour of its pixels, and for each band of
// the histogram the colour that won a majority vote among the band's pixels of the cell (any
// colour, 0, where the band has none).
struct TCell {
  uint32_t Id = 0;
  uint32_t Count = 0;
  std::array<float, 3> Mean{};
  std::array<uint32_t, kBandsMax> Candidates{};
};

// Count, sums and sums of squares of a run of cells, weighted by their counts.
struct TMoments {
  double Count = 0;
  std::array<double, 3> Sum{};
  std::array<double, 3> Square{};

  void Add(const TMoments& other) {
    Count += other.Count;
    for (int c = 0; c < 3; ++c) {
      Sum[c] += other.Sum[c];
      Square[c] += other.Square[c];
    }
  }
  void Add(const TCell& cell) {
    Count += cell.Count;
    for (int c = 0; c < 3; ++c) {
      Sum[c] += static_cast<double>(cell.Count) * cell.Mean[c];
      Square[c] += static_cast<double>(cell.Count) * cell.Mean[c] * cell.Mean[c];
    }
  }
  TMoments Minus(const TMoments& part) const {
    TMoments rest = *this;
    rest.Count -= part.Count;
    for (int c = 0; c < 3; ++c) {
      rest.Sum[c] -= part.Sum[c];
      rest.Square[c] -= part.Square[c];
    }
    return rest;
  }
  double Variance(int c) const { return Count > 0 ? Square[c] - Sum[c] * Sum[c] / Count : 0; }
  // The squared error of giving every pixel the mean colour.
  double Error() const { return Variance(0) + Variance(1) + Variance(2); }
};

struct TBox {
  size_t Begin = 0, End = 0; // a range of the cell list
  TMoments Moments;
};

std::vector<TCell> Histogram(const TPixelView& picture) {
  // Per cell the count and the sums of each channel's two low bits: the cell gives the high six.
  // A sum is at most three times the count, so 32 bits hold pictures of up to 1.4 G pixels (the
  // server's largest page has 268 M). Kept together, so that a pixel touches one place in memory.
  // Beside them the cell's majority vote (Boyer-Moore, weighted by runs): its candidate and the
  // candidate's lead.
  struct TBin {
    uint32_t Count = 0;
    std::array<uint32_t, 3> Low{};
    uint32_t Candidate = 0;
    uint32_t Votes = 0;
  };
  // By runs of equal pixels, which make up most of a page; each band into bins of its own.
  const size_t pixels = static_cast<size_t>(picture.Width) * picture.Height;
  const size_t bands = BandCount(pixels);
  std::vector<std::vector<TBin>> bandBins(bands);
  ForBands(pixels, bands, [&](size_t band, size_t begin, size_t end) {
    std::vector<TBin>& bins = bandBins[band];
    bins.resize(kCellCount);
    for (size_t i = begin; i < end;) {
      const uint32_t colour = picture.Pixels[i] & kColourMask;
      const size_t runEnd = RunEnd(picture.Pixels, i, end);
      const uint32_t run = static_cast<uint32_t>(runEnd - i);
      TBin& bin = bins[CellOf(colour)];
      bin.Count += run;
      bin.Low[0] += (colour >> 16 & 3u) * run;
      bin.Low[1] += (colour >> 8 & 3u) * run;
      bin.Low[2] += (colour & 3u) * run;
      if (bin.Candidate == colour) {
        bin.Votes += run;
      } else if (bin.Votes >= run) {
        bin.Votes -= run;
      } else {
        bin.Candidate = colour;
        bin.Votes = run - bin.Votes;
      }
      i = runEnd;
    }
  });
  std::vector<TBin>& bins = bandBins[0];
  for (size_t band = 1; band < bands; ++band) {
    for (uint32_t id = 0; id < kCellCount; ++id) {
      const TBin& other = bandBins[band][id];
      bins[id].Count += other.Count;
      for (int c = 0; c < 3; ++c) {
        bins[id].Low[c] += other.Low[c];
      }
    }
  }
  std::vector<TCell> cells;
  for (uint32_t id = 0; id < kCellCount; ++id) {
    const TBin& bin = bins[id];
    if (bin.Count == 0) {
      continue;
    }
    TCell cell{id, bin.Count, {}, {}};
    for (size_t band = 0; band < bands; ++band) {
      cell.Candidates[band] = bandBins[band][id].Candidate;
    }
    const uint32_t high[3] = {(id >> 12) << 2, (id >> 6 & 63) << 2, (id & 63) << 2};
    for (int c = 0; c < 3; ++c) {
      cell.Mean[c] = static_cast<float>(high[c] + static_cast<double>(bin.Low[c]) / bin.Count);
    }
    cells.push_back(cell);
  }
  return cells;
}

int WidestChannel(const TMoments& moments) {
  int axis = 0;
  for (int c = 1; c < 3; ++c) {
    if (moments.Variance(c) > moments.Variance(axis)) {
      axis = c;
    }
  }
  return axis;
}

// Splits the box across its channel of widest spread, where the two halves' error is least. The
// cells are gathered into 256 slices along that channel and the cut goes between two slices,
// which costs two passes over the box instead of a sort.
std::pair<TBox, TBox> Split(std::vector<TCell>& cells, const TBox& box) {
  const int axis = WidestChannel(box.Moments);
  auto sliceOf = [axis](const TCell& cell) {
    return std::min(255, static_cast<int>(cell.Mean[axis]));
  };
  std::array<TMoments, 256> slices{};
  for (size_t i = box.Begin; i < box.End; ++i) {
    slices[sliceOf(cells[i])].Add(cells[i]);
  }
  TMoments left;
  double bestError = std::numeric_limits<double>::max();
  int lastLeftSlice = -1;
  TMoments bestLeft;
  for (int slice = 0; slice < 255; ++slice) {
    left.Add(slices[slice]);
    if (left.Count == 0 || left.Count == box.Moments.Count) {
      continue;
    }
    const double error = left.Error() + box.Moments.Minus(left).Error();
    if (error < bestError) {
      bestError = error;
      lastLeftSlice = slice;
      bestLeft = left;
    }
  }
  const auto begin = cells.begin() + static_cast<std::ptrdiff_t>(box.Begin);
  const auto end = cells.begin() + static_cast<std::ptrdiff_t>(box.End);
  std::vector<TCell>::iterator middle;
  if (lastLeftSlice >= 0) {
    middle = std::partition(begin, end,
                            [&](const TCell& cell) { return sliceOf(cell) <= lastLeftSlice; });
  } else {
    // Every cell lies in one slice: cut at the median of the channel.
    middle = begin + (end - begin) / 2;
    std::nth_element(begin, middle, end, [axis](const TCell& a, const TCell& b) {
      return a.Mean[axis] < b.Mean[axis];
    });
    bestLeft = TMoments{};
    for (auto cell = begin; cell != middle; ++cell) {
      bestLeft.Add(*cell);
    }
  }
  const size_t cut = static_cast<size_t>(middle - cells.begin());
  return {TBox{box.Begin, cut, bestLeft}, TBox{cut, box.End, box.Moments.Minus(bestLeft)}};
}

std::vector<TBox> MedianCut(std::vector<TCell>& cells, size_t colors) {
  TBox all{0, cells.size(), {}};
  for (const TCell& cell : cells) {
    all.Moments.Add(cell);
  }
  std::vector<TBox> boxes{all};
  while (boxes.size() < colors) {
    size_t worst = boxes.size();
    double worstError = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      const double error = boxes[b].Moments.Error();
      if (boxes[b].End - boxes[b].Begin >= 2 && error > worstError) {
        worst = b;
        worstError = error;
      }
    }
    if (worst == boxes.size()) {
      break; // every box is one cell, or of one colour
    }
    auto [first, second] = Split(cells, boxes[worst]);
    boxes[worst] = first;
    boxes.push_back(second);
  }
  return boxes;
}

float SquaredDistance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// For each cell the index of the nearest of the colours. The colours are taken in order of their
// channel sum: one whose sum differs by d from the cell's lies at least d * d / 3 away (the
// distance along the grey axis), so the search walks out from the cell's place in that order and
// ends on each side once that bound reaches the best distance found.
std::vector<uint8_t> NearestColours(const std::vector<TCell>& cells,
                                    const std::vector<std::array<float, 3>>& colours) {
  std::vector<uint8_t> order(colours.size());
  for (size_t k = 0; k < colours.size(); ++k) {
    order[k] = static_cast<uint8_t>(k);
  }
  auto sumOf = [](const std::array<float, 3>& c) { return c[0] + c[1] + c[2]; };
  std::sort(order.begin(), order.end(),
            [&](uint8_t a, uint8_t b) { return sumOf(colours[a]) < sumOf(colours[b]); });
  std::vector<float> sums(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    sums[k] = sumOf(colours[order[k]]);
  }
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(order.size());
  std::vector<uint8_t> nearest(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    const float sum = sumOf(cells[i].Mean);
    std::ptrdiff_t up = std::lower_bound(sums.begin(), sums.end(), sum) - sums.begin();
    std::ptrdiff_t down = up - 1;
    float best = std::numeric_limits<float>::max();
    auto consider = [&](std::ptrdiff_t k) {
      const float distance = SquaredDistance(cells[i].Mean, colours[order[k]]);
      if (distance < best) {
        best = distance;
        nearest[i] = order[k];
      }
    };
    while (up < count || down >= 0) {
      if (up < count) {
        const float d = sums[up] - sum;
        if (d * d < 3 * best) {
          consider(up++);
        } else {
          up = count;
        }
      }
      if (down >= 0) {
        const float d = sum - sums[down];
        if (d * d < 3 * best) {
          consider(down--);
        } else {
          down = -1;
        }
      }
    }
  }
  return nearest;
}

uint8_t ToByte(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0l, 255l));
}

// Gives every pixel the palette index of its cell. A palette colour that most of its pixels have
// exactly is then set to that colour: a page's background, bars and text keep their own colour
// instead of the mean of them and their anti-aliased edges. Such a colour also has most of the
// pixels of its own cell, and so most of that cell's pixels in at least one band of the
// histogram: it is one of the cell's candidates. The mapping counts, by runs of equal pixels,
// the pixels of each cell's candidates exactly, and a candidate with more than half of its
// entry's pixels wins (there is at most one).
void MapPixels(const TPixelView& picture, const std::vector<TCell>& cells,
               const std::vector<uint8_t>& nearest, TIndexedPicture& out) {
  std::vector<uint32_t> cellAt(kCellCount); // cell id -> position in cells
  for (size_t i = 0; i < cells.size(); ++i) {
    cellAt[cells[i].Id] = static_cast<uint32_t>(i);
  }
  const size_t count = out.Indexes.size();
  const size_t bands = BandCount(count);
  // exact[band][cell * kBandsMax + k]: the band's pixels of the cell's candidate k.
  std::vector<std::vector<size_t>> exact(bands);
  const uint32_t* pixels = picture.Pixels;
  ForBands(count, bands, [&](size_t band, size_t begin, size_t end) {
    std::vector<size_t>& counted = exact[band];
    counted.resize(cells.size() * kBandsMax);
    for (size_t i = begin; i < end;) {
      const uint32_t colour = pixels[i] & kColourMask;
      const size_t next = RunEnd(pixels, i, end);
      const uint32_t cell = cellAt[CellOf(colour)];
      std::memset(out.Indexes.data() + i, nearest[cell], next - i);
      const std::array<uint32_t, kBandsMax>& candidates = cells[cell].Candidates;
      for (size_t k = 0; k < kBandsMax; ++k) {
        counted[cell * kBandsMax + k] += candidates[k] == colour ? next - i : 0;
      }
      i = next;
    }
  });
  std::vector<size_t> entryPixels(out.Palette.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    entryPixels[nearest[i]] += cells[i].Count;
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    for (size_t k = 0; k < kBandsMax; ++k) {
      size_t same = 0;
      for (size_t band = 0; band < bands; ++band) {
        same += exact[band][i * kBandsMax + k];
      }
      if (same * 2 > entryPixels[nearest[i]]) {
        const uint32_t c = cells[i].Candidates[k];
        out.Palette[nearest[i]] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                   static_cast<uint8_t>(c)};
      }
    }
  }
}

} // namespace

TIndexedPicture QuantisePixels(const TPixelView& picture, int colors) {
  const size_t paletteSize = static_cast<size_t>(std::clamp(colors, 2, 256));
  TIndexedPicture out{picture.Width, picture.Height, {}, {}};
  if (TakeExactColours(picture, paletteSize, out)) {
    return out;
  }

  std::vector<TCell> cells = Histogram(picture);
  const std::vector<TBox> boxes = MedianCut(cells, paletteSize);
  std::vector<std::array<float, 3>> colours;
  for (const TBox& box : boxes) {
    const TMoments& m = box.Moments;
    colours.push_back({static_cast<float>(m.Sum[0] / m.Count),
                       static_cast<float>(m.Sum[1] / m.Count),
                       static_cast<float>(m.Sum[2] / m.Count)});
  }
  // One round of k-means: each colour moves to the mean of the cells nearest to it, which mends
  // the cells that a cut put into the box beside their nearest colour.
  std::vector<uint8_t> nearest = NearestColours(cells, colours);
  std::vector<TMoments> moved(colours.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    moved[nearest[i]].Add(cells[i]);
  }
  for (size_t k = 0; k < colours.size(); ++k) {
    if (moved[k].Count > 0) {
      for (int c = 0; c < 3; ++c) {
        colours[k][c] = static_cast<float>(moved[k].Sum[c] / moved[k].Count);
      }
    }
  }
  nearest = NearestColours(cells, colours);

  for (const std::array<float, 3>& colour : colours) {
    out.Palette.push_back({ToByte(colour[0]), ToByte(colour[1]), ToByte(colour[2])});
  }
  MapPixels(picture, cells, nearest, out);
  return out;
}

TIndexedPicture QuantisePicture(const TRgbPicture& picture, int colors) {
  const size_t count = static_cast<size_t>(picture.Width) * picture.Height;
  std::vector<uint32_t> pixels(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* rgb = picture.Rgb.data() + i * 3;
    pixels[i] = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  }
  return QuantisePixels({picture.Width, picture.Height, pixels.data()}, colors);
}

} // namespace orvani::render
