#include "platform/net/urlorigin.h"

#include "platform/net/urlparts.h"

#include <algorithm>
#include <cstdlib>

namespace orvani {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

} // namespace

std::optional<TUrlOrigin> UrlOrigin(const std::string& url) {
  TCurlUrl handle(curl_url());
  if (!handle || url.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  // The same flags as the HTTP client uses for the URL it is asked for.
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), kRequestUrlFlags) != CURLUE_OK) {
    return std::nullopt;
  }
  TUrlOrigin origin;
  origin.Scheme = Lower(CurlUrlPart(handle.get(), CURLUPART_SCHEME));
  origin.Host = Lower(CurlUrlPart(handle.get(), CURLUPART_HOST));
  origin.Port = std::strtol(CurlUrlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str(),
                            nullptr, 10);
  origin.HasUserInfo = !CurlUrlPart(handle.get(), CURLUPART_USER).empty() ||
                       !CurlUrlPart(handle.get(), CURLUPART_PASSWORD).empty();
  if (origin.Host.empty()) {
    return std::nullopt;
  }
  return origin;
}

} // namespace orvani
