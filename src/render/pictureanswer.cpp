/*
 * Decides whether a picture goes out as a 304, a delta or in full. Answer tags the new bytes,
 * compares the tag with those the client named, and otherwise looks for the named picture among
 * the ones remembered for that client and tries a delta from it. Inline takes the same path for
 * page answers but gives nothing when only the full picture would do. The remembered pictures are
 * shared by all callers under one mutex; hashing and delta making run outside it, so a large
 * picture does not hold up other clients.
 */
#include "render/pictureanswer.h"

#include <openssl/evp.h>

#include <iostream>
#include <optional>

#include "protocol/linkspeed.h"
#include "protocol/picturedelta.h"

namespace orvani::render {

namespace {

// Compares with PictureMimeType for each kind, so the names are written down in one place only. An
// unknown type gives none, which keeps Answer from offering or making deltas.
std::optional<TPictureKind> KindOfMime(const std::string& mimeType) {
  for (TPictureKind kind :
       {TPictureKind::Png, TPictureKind::Gif, TPictureKind::Jpeg, TPictureKind::Ilbm}) {
    if (mimeType == PictureMimeType(kind)) {
      return kind;
    }
  }
  return std::nullopt;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// The single ETag an "If-None-Match" names, or "" when it names none or several.
std::string SingleTag(std::string_view header) {
  std::string_view tag = Trimmed(header);
  if (tag.starts_with("W/")) {
    tag.remove_prefix(2);
  }
  // The second quotation mark must be the last character. A list such as "a", "b" fails here
  // because its second mark comes earlier, and an unquoted word fails at its first character.
  if (tag.size() < 2 || tag.front() != '"' || tag.find('"', 1) != tag.size() - 1) {
    return "";
  }
  return std::string(tag);
}

} // namespace

std::string PictureTag(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("the picture's digest cannot be made");
  }
  static const char* hex = "0123456789abcdef";
  std::string tag = "\"";
  // Sixteen digest bytes give 32 digits, high half first (0xa3 becomes "a3"), so a tag is 34
  // characters long with its quotation marks.
  for (unsigned int i = 0; i < 16 && i < length; ++i) {
    tag.push_back(hex[digest[i] >> 4]);
    tag.push_back(hex[digest[i] & 15]);
  }
  tag.push_back('"');
  return tag;
}

bool IfNoneMatchNames(std::string_view header, const std::string& tag) {
  if (Trimmed(header) == "*") {
    return true;
  }
  while (!header.empty()) {
    const size_t comma = header.find(',');
    // Without a further comma the position is npos, and substr then yields the whole rest as the
    // last entry.
    std::string_view one = Trimmed(header.substr(0, comma));
    if (one.starts_with("W/")) {
      one.remove_prefix(2);
    }
    if (!one.empty() && one == tag) {
      return true;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    header.remove_prefix(comma + 1);
  }
  return false;
}

TSentPictures::TClient& TSentPictures::ClientOf(const std::string& key) {
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    if (it->Key == key) {
      // splice moves the list node to the front without copying its pictures. The order this keeps
      // is what makes the last entry the client unused for longest, the one dropped when a 65th
      // arrives.
      clients_.splice(clients_.begin(), clients_, it);
      return clients_.front();
    }
  }
  clients_.push_front({key, {}});
  if (clients_.size() > kKeptClients) {
    clients_.pop_back();
  }
  return clients_.front();
}

TPictureReply TSentPictures::Answer(const std::string& client, std::string bytes,
                                    const std::string& mimeType, const std::string& ifNoneMatch,
                                    bool takesDeltas) {
  TPictureReply reply;
  const std::optional<TPictureKind> kind = KindOfMime(mimeType);
  TSentPicture next{std::move(bytes), kind.value_or(TPictureKind::Png), ""};
  next.Tag = PictureTag(next.Bytes);
  // The ETag must stay the first header, as Inline reads it from the front.
  reply.Headers = {{"ETag", next.Tag}, {"Cache-Control", "no-cache"}};
  if (kind) {
    reply.Headers.push_back({kDeltaHeader, "1"});
    reply.Headers.push_back({kLinkHeader, "1"});
  }
  if (!ifNoneMatch.empty() && IfNoneMatchNames(ifNoneMatch, next.Tag)) {
    reply.Status = 304;
    return reply;
  }
  std::optional<TSentPicture> base;
  const std::string baseTag = SingleTag(ifNoneMatch);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    TClient& known = ClientOf(client);
    if (takesDeltas && kind && !baseTag.empty()) {
      for (const TSentPicture& p : known.Pictures) {
        if (p.Tag == baseTag) {
          // The base is copied, since the push below may drop it from the deque and the delta is
          // made after the lock is released.
          base = p;
        }
      }
    }
    known.Pictures.push_back(next);
    while (known.Pictures.size() > kKeptPerClient) {
      known.Pictures.pop_front();
    }
  }
  if (base) {
    // A picture of 100000 bytes allows a delta of at most 50000.
    const auto limit = static_cast<size_t>(static_cast<double>(next.Bytes.size()) * kDeltaPaysOff);
    try {
      if (std::optional<std::string> delta = MakePictureDelta(*base, next, limit)) {
        reply.MimeType = kDeltaMimeType;
        reply.Body = std::move(*delta);
        return reply;
      }
    } catch (const std::exception& e) {
      // The whole picture is always a right answer.
      std::cout << "orvani-render: " << client << ": no picture delta: " << e.what() << std::endl;
    }
  }
  reply.MimeType = mimeType;
  reply.Body = std::move(next.Bytes);
  return reply;
}

std::optional<TInlinePicture> TSentPictures::Inline(const std::string& client, std::string bytes,
                                                    const std::string& mimeType,
                                                    const std::string& clientTag, size_t atMost) {
  // Without a single named tag no delta can be made, so this returns before Answer would remember
  // the picture as sent.
  if (SingleTag(clientTag).empty()) {
    return std::nullopt;
  }
  TPictureReply reply = Answer(client, std::move(bytes), mimeType, clientTag, true);
  const std::string& tag = reply.Headers.front().second; // the ETag, always first
  if (reply.Status == 304) {
    return TInlinePicture{"304 " + tag, ""};
  }
  if (reply.MimeType == kDeltaMimeType && reply.Body.size() <= atMost) {
    // Values in braces are evaluated left to right, so the size is read before the body is moved
    // away.
    return TInlinePicture{"delta " + tag + " " + std::to_string(reply.Body.size()),
                          std::move(reply.Body)};
  }
  return std::nullopt;
}

} // namespace orvani::render
