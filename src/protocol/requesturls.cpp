/*
 * Builds the GET URLs for the rendering server by joining base, a path and, where needed, a query.
 * A URL whose path comes from the caller goes through Checked, which compares its origin with that
 * of base and throws through Refuse on a mismatch, so the caller gets a URL of the same origin or
 * an exception. The clipboard URLs use fixed paths and skip that check.
 */
#include "protocol/requesturls.h"

#include "platform/net/urlorigin.h"
#include "platform/os/printabletext.h"
#include "protocol/textutil.h"
#include "protocol/wrpwire.h"

namespace orvani {

namespace {

constexpr size_t kQuotedPathBytes = 200;

[[noreturn]] void Refuse(const std::string& path, const char* what) {
  throw TForeignPathError(std::string("The server's ") + what + " \"" +
                          EscapeControlBytes(path, kQuotedPathBytes) +
                          "\" does not lead to the rendering server: not requested");
}

// url (base + path + our own query) must still name base's scheme, host and port.
std::string Checked(const std::string& base, const std::string& path, std::string url,
                    const char* what) {
  if (!path.empty() && path.front() != '/') {
    Refuse(path, what);
  }
  const std::optional<TUrlOrigin> server = UrlOrigin(base);
  const std::optional<TUrlOrigin> target = UrlOrigin(url);
  // A URL without a readable origin is refused as well, and so is user info that base itself does
  // not have.
  if (!server || !target || !target->SameOrigin(*server) ||
      (target->HasUserInfo && !server->HasUserInfo)) {
    Refuse(path, what);
  }
  return url;
}

} // namespace

std::string ServerPathUrl(const std::string& base, const std::string& path, const char* what) {
  return Checked(base, path, base + path, what);
}

std::string ClickRequestUrl(const std::string& base, const std::string& mapPath, int32_t x1,
                            int32_t y1, int32_t x2, int32_t y2) {
  return Checked(base, mapPath,
                 base + mapPath + "?" + std::to_string(x1) + "," + std::to_string(y1) + "," +
                     std::to_string(x2) + "," + std::to_string(y2),
                 "click map path");
}

std::string PictureUrl(const std::string& base, const std::string& picturePath) {
  return ServerPathUrl(base, picturePath, "picture path");
}

std::string PosLookupUrl(const std::string& base, const std::string& mapPath, int32_t x,
                         int32_t y) {
  // Checked sees the path after the replacement: "/map/5" at 10,20 is requested as "/pos/5?10,20".
  const std::string path = ReplaceAll(mapPath, wire::kMapPrefix, wire::kPosPrefix);
  return Checked(base, path, base + path + "?" + std::to_string(x) + "," + std::to_string(y),
                 "position lookup path");
}

std::string CopyTextUrl(const std::string& base) {
  return base + wire::kClipPath + "?" + wire::kCopyQuery;
}

std::string ServerClipboardUrl(const std::string& base) {
  return base + wire::kClipPath;
}

} // namespace orvani
