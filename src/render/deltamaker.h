// Making a picture delta (protocol/picturedelta.h) between the picture a client has and the new
// one. Both are compared as the client decodes them, with the client's own decoders, so that the
// client's copy with the delta applied is, pixel for pixel, the new picture it would have been
// sent whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pictures/picture.h"
#include "protocol/picturedelta.h"
#include "render/pictureencoder.h"

namespace orvani::render {

// A picture as it was sent: its file, format and ETag.
struct TSentPicture {
  std::string Bytes;
  TPictureKind Kind = TPictureKind::Png;
  std::string Tag;
};

// The side of the square tiles that are compared; a changed rectangle is made of whole tiles
// (cut at the picture's edges).
inline constexpr int kDeltaTile = 16;
// A scroll is sent as a copy only when at least this many rows move.
inline constexpr int kMinScrollRows = 32;

// The rows that moved between old and new: new row r shows old row r + Shift for r in
// [First, First + Rows). Rows is 0 when nothing moved.
struct TScroll {
  int Shift = 0;
  int First = 0;
  int Rows = 0;
};
TScroll FindVerticalScroll(const TPixelBuffer& old, const TPixelBuffer& next);

// The rectangles (tiles, merged) where a and b differ; both of the same size.
std::vector<TDeltaRect> ChangedRects(const TPixelBuffer& a, const TPixelBuffer& b);

// The delta from base to next, or nothing when the whole picture is the better answer: either
// cannot be decoded, their size or format differs, or the delta would take more than maxBytes.
// Each changed rectangle is a small picture in next's format, GIF and ILBM with next's palette;
// those of a JPEG picture are PNG, because a JPEG of a part does not decode to the same pixels.
std::optional<std::string> MakePictureDelta(const TSentPicture& base, const TSentPicture& next,
                                            size_t maxBytes);

} // namespace orvani::render
