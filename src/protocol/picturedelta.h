// The picture delta of orvani-render and Orvani: what changed between the picture a client has and
// the new one, as copies of rectangles of the old picture (a scroll) and small pictures of the
// changed rectangles. Both ends use this unit: the server writes deltas, the client reads them and
// applies them to its copy of the picture. A delta names the picture it applies to and the one it
// makes by their ETags, so that it is never applied to another picture.
//
// The extension is plain HTTP that another server ignores. A server that can make deltas says so
// with the header kDeltaHeader on its picture answers; only then does the client send it on its
// next picture GET, beside "If-None-Match" with its picture's ETag. The server answers with the
// whole picture, 304 (the same picture), or a delta of type kDeltaMimeType.
//
// Wire form (numbers big-endian):
//   "ODLT" 1                       magic and version
//   u32 width, u32 height          the picture's size, before and after
//   u8 n, n bytes                  the ETag of the picture it applies to
//   u8 n, n bytes                  the ETag of the picture it makes
//   u32 count, then count steps, applied in order:
//     1 u32 srcX srcY width height dstX dstY   copy a rectangle of the picture as it stands
//     2 u32 x y length, length bytes           a picture file (PNG, GIF, JPEG, ILBM) drawn at x, y
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pictures/picture.h"

namespace orvani {

// Sent by the server on a picture answer: it makes deltas. Sent by the client on a picture GET:
// it takes them.
inline constexpr const char* kDeltaHeader = "X-Orvani-Delta";
inline constexpr const char* kDeltaMimeType = "application/x-orvani-delta";

// The picture with the page answer, which saves the picture GET's round trip. Sent by the client
// on a page request, after the server's delta sign, with the ETag of its picture; the server may
// then answer the picture in the page answer itself when it is unchanged or a delta:
//   kInlineHeader: 304 <ETag>              the picture is the client's own
//   kInlineHeader: delta <ETag> <length>   the answer's last <length> bytes are the delta
// (ETag: the new picture's). Without that header the picture is fetched as always.
inline constexpr const char* kInlineHeader = "X-Orvani-Inline";

enum class TDeltaStepKind : uint8_t { Copy = 1, Picture = 2 };

struct TDeltaStep {
  TDeltaStepKind Kind = TDeltaStepKind::Copy;
  int32_t SrcX = 0, SrcY = 0, Width = 0, Height = 0; // Copy only
  int32_t X = 0, Y = 0;                              // where it lands
  std::string Picture;                               // Picture only: the file's bytes
};

struct TPictureDelta {
  int32_t Width = 0;
  int32_t Height = 0;
  std::string BaseTag; // ETag of the picture it applies to, as the server sends it
  std::string NewTag;  // ETag of the picture it makes
  std::vector<TDeltaStep> Steps;
};

std::string WritePictureDelta(const TPictureDelta& delta);

// Reads the wire form. False with a reason in error when the bytes are no complete delta.
bool ReadPictureDelta(std::string_view bytes, TPictureDelta& delta, std::string& error);

struct TDeltaRect {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const TDeltaRect&) const = default;
};

// What a delta applied: its picture into Pixels, and the rectangles it changed, in step order.
struct TAppliedDelta {
  TPixelBuffer Pixels;
  std::vector<TDeltaRect> Changed;
};

// Applies delta to a copy of base, whose ETag is baseTag. Refused (false, with the reason in
// error) when the delta names another picture or size, a rectangle lies outside the picture, or a
// small picture cannot be read; out is then unusable.
bool ApplyPictureDelta(const TPictureDelta& delta, const TPixelBuffer& base,
                       const std::string& baseTag, TAppliedDelta& out, std::string& error);

} // namespace orvani
