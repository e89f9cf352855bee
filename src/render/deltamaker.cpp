/*
 * Builds a delta that turns one sent picture into the next one of the same kind and size.
 * MakePictureDelta decodes both files, looks for a vertical scroll and applies it to a working
 * copy of the old picture. Whatever still differs between that copy and the new picture is
 * gathered into tile-aligned rectangles, each encoded as a small picture. The order matters, since
 * the rectangles are right only on top of the scrolled picture. There is no result when the
 * pictures do not fit together, a colour is missing from the palette or the size limit is passed.
 */
#include "render/deltamaker.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "render/gifwriter.h"
#include "render/ilbmwriter.h"
#include "render/pngwriter.h"
#include "render/quantiser.h"

namespace orvani::render {

namespace {

// Rows lie one after another without padding. Nothing is checked here, so y must be within the
// picture.
const uint32_t* Row(const TPixelBuffer& p, int y) {
  return p.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(p.Width);
}

// Each step mixes in one whole pixel, so the order of pixels counts. Equal hashes only suggest
// equal rows; FindVerticalScroll confirms them with SameRow.
uint64_t RowHash(const TPixelBuffer& p, int y) {
  uint64_t h = 1469598103934665603ull;
  const uint32_t* row = Row(p, y);
  for (int x = 0; x < p.Width; ++x) {
    h = (h ^ row[x]) * 1099511628211ull;
  }
  return h;
}

std::vector<uint64_t> RowHashes(const TPixelBuffer& p) {
  std::vector<uint64_t> hashes(static_cast<size_t>(p.Height));
  for (int y = 0; y < p.Height; ++y) {
    hashes[static_cast<size_t>(y)] = RowHash(p, y);
  }
  return hashes;
}

// Only the width of a is used, so both pictures must be equally wide.
bool SameRow(const TPixelBuffer& a, int ya, const TPixelBuffer& b, int yb) {
  return std::memcmp(Row(a, ya), Row(b, yb), static_cast<size_t>(a.Width) * 4) == 0;
}

std::unique_ptr<TPictureObject> Decode(const std::string& bytes) {
  return TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size());
}

// The palette a GIF (global colour table) or ILBM (CMAP) file was written with; empty when none.
std::vector<TPaletteColour> FilePalette(const std::string& bytes, TPictureKind kind) {
  std::vector<TPaletteColour> palette;
  // Stops at the end of the bytes, so a truncated table gives a shorter palette rather than a read
  // past the end.
  auto take = [&](size_t at, size_t count) {
    for (size_t i = 0; i < count && at + 3 * i + 2 < bytes.size(); ++i) {
      const auto* c = reinterpret_cast<const uint8_t*>(bytes.data() + at + 3 * i);
      palette.push_back({c[0], c[1], c[2]});
    }
  };
  // The colour table follows the 6-byte header and the 7-byte screen descriptor. The top bit of
  // byte 10 tells whether there is one, and its low three bits give the size: 0 means 2 colours, 7
  // means 256.
  if (kind == TPictureKind::Gif && bytes.size() > 13 && (bytes[10] & 0x80) != 0) {
    take(13, size_t{2} << (bytes[10] & 7));
  } else if (kind == TPictureKind::Ilbm) {
    // Chunks begin after the 12 bytes of FORM, length and type. Each has a 4-byte name and a
    // big-endian length, and odd data is padded to even: a 3-byte chunk moves on by 8 + 3 + 1 =
    // 12.
    for (size_t at = 12; at + 8 <= bytes.size();) {
      const auto* s = reinterpret_cast<const uint8_t*>(bytes.data() + at + 4);
      const size_t size = (size_t{s[0]} << 24) | (size_t{s[1]} << 16) | (size_t{s[2]} << 8) | s[3];
      if (bytes.compare(at, 4, "CMAP") == 0) {
        // Three bytes a colour, and no more than 256 of them because a pixel index is one byte.
        take(at + 8, std::min<size_t>(size / 3, 256));
        break;
      }
      at += 8 + size + (size & 1);
    }
  }
  return palette;
}

// Pixels are 0xAARRGGBB; the alpha byte is dropped. The rectangle must lie inside the picture.
TRgbPicture RgbPart(const TPixelBuffer& p, const TDeltaRect& r) {
  TRgbPicture part;
  part.Width = r.Width;
  part.Height = r.Height;
  part.Rgb.reserve(static_cast<size_t>(r.Width) * static_cast<size_t>(r.Height) * 3);
  for (int y = r.Y; y < r.Y + r.Height; ++y) {
    const uint32_t* row = Row(p, y);
    for (int x = r.X; x < r.X + r.Width; ++x) {
      part.Rgb.push_back(static_cast<uint8_t>(row[x] >> 16));
      part.Rgb.push_back(static_cast<uint8_t>(row[x] >> 8));
      part.Rgb.push_back(static_cast<uint8_t>(row[x]));
    }
  }
  return part;
}

// Writes the parts of a picture in its own format; a palette picture's parts keep its palette.
class TPartWriter {
public:
  TPartWriter(const TSentPicture& next) : kind_(next.Kind) {
    if (kind_ == TPictureKind::Gif || kind_ == TPictureKind::Ilbm) {
      palette_ = FilePalette(next.Bytes, kind_);
      // Walks backwards so that the lowest index wins for a repeated colour: with the same colour
      // at 2 and 5, the entry for 2 is written last and stays.
      for (size_t i = palette_.size(); i-- > 0;) {
        const TPaletteColour& c = palette_[i];
        // The key has full alpha, as opaque decoded pixels do, so a pixel with any other alpha is
        // not found.
        index_[0xFF000000u | (uint32_t{c.R} << 16) | (uint32_t{c.G} << 8) | c.B] =
            static_cast<uint8_t>(i);
      }
    }
  }

  // The part as a picture file; nothing when a colour is missing from the palette.
  std::optional<std::string> Write(const TPixelBuffer& p, const TDeltaRect& r) const {
    // Parts of a JPEG are written as PNG too, which keeps the decoded pixels exactly instead of
    // compressing them with loss again.
    if (kind_ == TPictureKind::Png || kind_ == TPictureKind::Jpeg) {
      return WritePng(RgbPart(p, r));
    }
    TIndexedPicture part;
    part.Width = r.Width;
    part.Height = r.Height;
    // The whole palette goes into each part, so an index means the same colour in all of them.
    part.Palette = palette_;
    part.Indexes.reserve(static_cast<size_t>(r.Width) * static_cast<size_t>(r.Height));
    for (int y = r.Y; y < r.Y + r.Height; ++y) {
      const uint32_t* row = Row(p, y);
      for (int x = r.X; x < r.X + r.Width; ++x) {
        auto found = index_.find(row[x]);
        if (found == index_.end()) {
          return std::nullopt;
        }
        part.Indexes.push_back(found->second);
      }
    }
    return kind_ == TPictureKind::Gif ? WriteGif(std::move(part)) : WriteIlbm(part);
  }

private:
  TPictureKind kind_;
  std::vector<TPaletteColour> palette_;
  std::unordered_map<uint32_t, uint8_t> index_;
};

} // namespace

// Shift is the old row minus the new one: when a page moves up by 40 rows, new row 10 equals old
// row 50 and the shift is 40. Rows vote for shifts by hash, and then the shifts with enough votes
// are checked pixel by pixel for their longest unbroken band.
TScroll FindVerticalScroll(const TPixelBuffer& old, const TPixelBuffer& next) {
  TScroll best;
  if (old.Width != next.Width || old.Height != next.Height || old.Height < kMinScrollRows) {
    return best;
  }
  const std::vector<uint64_t> oldHash = RowHashes(old);
  const std::vector<uint64_t> newHash = RowHashes(next);
  // Rows of the old picture by content; rows of plain background match everywhere and are left
  // out of the vote.
  std::unordered_multimap<uint64_t, int> oldRows;
  // Starts at 1 because each row is compared with the one above. At most four places are kept for
  // the same content, which bounds the votes a repeated row can cast.
  for (int y = 1; y < old.Height; ++y) {
    if (oldHash[y] != oldHash[y - 1] && oldRows.count(oldHash[y]) < 4) {
      oldRows.emplace(oldHash[y], y);
    }
  }
  std::map<int, int> votes;
  for (int y = 1; y < next.Height; ++y) {
    // Rows that did not change in place do not vote either, so a shift of 0 never enters the map.
    if (newHash[y] == newHash[y - 1] || newHash[y] == oldHash[y]) {
      continue;
    }
    auto [from, to] = oldRows.equal_range(newHash[y]);
    for (auto it = from; it != to; ++it) {
      ++votes[it->second - y];
    }
  }
  for (const auto& [shift, count] : votes) {
    // Testing a shift walks over the rows of the picture, so those with fewer than four votes are
    // passed over.
    if (count < 4) {
      continue;
    }
    // The longest band of rows that this shift explains.
    for (int y = std::max(0, -shift); y < std::min(next.Height, old.Height - shift);) {
      int end = y;
      while (end < std::min(next.Height, old.Height - shift) &&
             newHash[end] == oldHash[end + shift] && SameRow(next, end, old, end + shift)) {
        ++end;
      }
      // Only a longer band replaces the best one, so on a tie the smaller shift, then the upper
      // band, is kept.
      if (end - y > best.Rows) {
        best = {shift, y, end - y};
      }
      // Row end either failed to match or lies past the limit, so the next band can start only
      // after it.
      y = end + 1;
    }
  }
  if (best.Rows < kMinScrollRows) {
    return {};
  }
  return best;
}

// Marks the tiles that differ, joins neighbours in a tile row into runs, and stacks runs of the
// same span downwards. Both pictures must have the same size. The rectangles never overlap, so
// their order does not matter.
std::vector<TDeltaRect> ChangedRects(const TPixelBuffer& a, const TPixelBuffer& b) {
  // Rounded up, so a narrower last tile still covers the right edge.
  const int tilesX = (a.Width + kDeltaTile - 1) / kDeltaTile;
  std::vector<TDeltaRect> done;
  std::vector<TDeltaRect> open; // runs of the tile row above, still growing downwards
  for (int ty = 0; ty * kDeltaTile < a.Height; ++ty) {
    const int y0 = ty * kDeltaTile;
    const int rows = std::min(kDeltaTile, a.Height - y0);
    std::vector<bool> dirty(static_cast<size_t>(tilesX), false);
    for (int y = y0; y < y0 + rows; ++y) {
      const uint32_t* ra = Row(a, y);
      const uint32_t* rb = Row(b, y);
      for (int tx = 0; tx < tilesX; ++tx) {
        const int x0 = tx * kDeltaTile;
        const int w = std::min(kDeltaTile, a.Width - x0);
        // A tile already known to differ is not compared again for its remaining rows.
        if (!dirty[tx] && std::memcmp(ra + x0, rb + x0, static_cast<size_t>(w) * 4) != 0) {
          dirty[tx] = true;
        }
      }
    }
    std::vector<TDeltaRect> runs;
    for (int tx = 0; tx < tilesX;) {
      if (!dirty[tx]) {
        ++tx;
        continue;
      }
      int end = tx;
      while (end < tilesX && dirty[end]) {
        ++end;
      }
      const int x0 = tx * kDeltaTile;
      // The right end is cut to the picture width, since the last tile may reach beyond it.
      runs.push_back({x0, y0, std::min(end * kDeltaTile, a.Width) - x0, rows});
      tx = end;
    }
    // A run exactly below an open one of the same span extends it.
    std::vector<TDeltaRect> stillOpen;
    for (TDeltaRect& run : runs) {
      auto above = std::find_if(open.begin(), open.end(), [&](const TDeltaRect& r) {
        return r.X == run.X && r.Width == run.Width;
      });
      if (above != open.end()) {
        above->Height += rows;
        stillOpen.push_back(*above);
        // Taken out of the open list, or it would also be added to the finished ones below at its
        // full height.
        open.erase(above);
      } else {
        stillOpen.push_back(run);
      }
    }
    // What is left in open was not continued by this tile row, so it can grow no more.
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(stillOpen);
  }
  // Runs that reach the last tile row are still open when the loop ends.
  done.insert(done.end(), open.begin(), open.end());
  return done;
}

std::optional<std::string> MakePictureDelta(const TSentPicture& base, const TSentPicture& next,
                                            size_t maxBytes) {
  // The delta names both pictures by tag, so neither tag may be empty.
  if (base.Kind != next.Kind || base.Tag.empty() || next.Tag.empty()) {
    return std::nullopt;
  }
  std::unique_ptr<TPictureObject> old = Decode(base.Bytes);
  std::unique_ptr<TPictureObject> now = Decode(next.Bytes);
  if (!old || !now || old->Width() != now->Width() || old->Height() != now->Height()) {
    return std::nullopt;
  }
  TPictureDelta delta;
  delta.Width = now->Width();
  delta.Height = now->Height();
  delta.BaseTag = base.Tag;
  delta.NewTag = next.Tag;
  // The client's picture as it will stand before the rectangles are drawn.
  TPixelBuffer work;
  work.Width = old->Width();
  work.Height = old->Height();
  if (!work.Pixels.Allocate(old->Pixels().Pixels.size())) {
    return std::nullopt;
  }
  std::memcpy(work.Pixels.data(), old->Pixels().Pixels.data(), work.Pixels.size() * 4);
  const TScroll scroll = FindVerticalScroll(old->Pixels(), now->Pixels());
  if (scroll.Rows > 0) {
    TDeltaStep copy;
    copy.Kind = TDeltaStepKind::Copy;
    copy.SrcX = 0;
    // With First 0 and Shift 40, rows from 40 on are copied to the top.
    copy.SrcY = scroll.First + scroll.Shift;
    copy.Width = work.Width;
    copy.Height = scroll.Rows;
    copy.X = 0;
    copy.Y = scroll.First;
    for (int r = 0; r < scroll.Rows; ++r) {
      // Reads from the old picture, not from work, so overlapping source and target bands cannot
      // spoil each other.
      std::memcpy(work.Pixels.data() + static_cast<size_t>(copy.Y + r) * work.Width,
                  old->Pixels().Pixels.data() + static_cast<size_t>(copy.SrcY + r) * work.Width,
                  static_cast<size_t>(work.Width) * 4);
    }
    // Added before any rectangle, because those are computed against the picture with this copy
    // already made.
    delta.Steps.push_back(copy);
  }
  const TPartWriter writer(next);
  size_t bytes = 0;
  // Compared with work rather than the old picture, so rows the scroll has already put right cost
  // nothing.
  for (const TDeltaRect& r : ChangedRects(work, now->Pixels())) {
    TDeltaStep step;
    step.Kind = TDeltaStepKind::Picture;
    step.X = r.X;
    step.Y = r.Y;
    std::optional<std::string> part = writer.Write(now->Pixels(), r);
    if (!part) {
      return std::nullopt;
    }
    step.Picture = std::move(*part);
    // A running count with a fixed 13 bytes added for each part; it ends the work early, before
    // the remaining rectangles are encoded.
    bytes += step.Picture.size() + 13;
    if (bytes > maxBytes) {
      return std::nullopt;
    }
    delta.Steps.push_back(std::move(step));
  }
  std::string out = WritePictureDelta(delta);
  // The count above leaves out the copy step, so the finished delta is measured as well.
  if (out.size() > maxBytes) {
    return std::nullopt;
  }
  return out;
}

} // namespace orvani::render
