// The answer to a picture GET beyond the whole picture: every picture carries an ETag made from
// its bytes, a GET whose "If-None-Match" names it is answered 304 without a body, and a client
// that takes deltas (protocol/picturedelta.h) and names a picture it was sent before gets only
// what changed, when that pays off. Whatever cannot be done that way is the whole picture.
#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/deltamaker.h"

namespace orvani::render {

// The ETag of a picture file: a quoted hexadecimal digest of its bytes (the first 128 bits of
// SHA-256), the same for the same bytes and in practice never for others.
std::string PictureTag(std::string_view bytes);

// Whether an "If-None-Match" value names tag: "*", or a list of ETags of which one is tag (a weak
// "W/" form matches too, as HTTP's weak comparison says).
bool IfNoneMatchNames(std::string_view header, const std::string& tag);

// A delta is sent only when it is at most this share of the whole picture's bytes.
inline constexpr double kDeltaPaysOff = 0.5;
// A delta goes with the page answer only up to this size, well inside the client's bound for
// page answers; a larger one is left to the picture GET.
inline constexpr size_t kInlineAtMost = 1 << 20;

struct TPictureReply {
  int Status = 200;
  std::string MimeType; // of the body
  std::string Body;     // empty for 304
  std::vector<std::pair<std::string, std::string>> Headers;
};

// A picture given with its page answer (protocol/picturedelta.h, kInlineHeader): the header's
// value and the bytes that follow the answer.
struct TInlinePicture {
  std::string Header;
  std::string Body;
};

// The pictures lately sent to each client, from which deltas are made. Thread-safe.
class TSentPictures {
public:
  // What to send a client for a picture (bytes of the kind's MIME type mimeType), given its
  // "If-None-Match" header and whether it sent the delta header. The picture is remembered as
  // the client's newest.
  TPictureReply Answer(const std::string& client, std::string bytes, const std::string& mimeType,
                       const std::string& ifNoneMatch, bool takesDeltas);
  // For a page answer to a client that named its picture (clientTag, the inline header's value):
  // the picture inline when it is unchanged or a delta of at most atMost bytes, remembered as
  // sent as Answer does; none when it is to be fetched (or the client named none).
  std::optional<TInlinePicture> Inline(const std::string& client, std::string bytes,
                                       const std::string& mimeType, const std::string& clientTag,
                                       size_t atMost = kInlineAtMost);

  // Per client the newest few pictures are kept, for this many clients.
  static constexpr size_t kKeptPerClient = 2;
  static constexpr size_t kKeptClients = 64;

private:
  struct TClient {
    std::string Key;
    std::deque<TSentPicture> Pictures; // newest last
  };
  TClient& ClientOf(const std::string& key); // under mutex_, most recent first
  std::mutex mutex_;
  std::list<TClient> clients_;
};

} // namespace orvani::render
