#include "platform/net/urlorigin.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace orvani {

namespace {

struct TUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) {
    return {};
  }
  std::string text = value;
  curl_free(value);
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

} // namespace

std::optional<TUrlOrigin> UrlOrigin(const std::string& url) {
  std::unique_ptr<CURLU, TUrlFree> handle(curl_url());
  if (!handle || url.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  // The same flags as the HTTP client uses for the URL it is asked for.
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(),
                   CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  TUrlOrigin origin;
  origin.Scheme = Lower(Part(handle.get(), CURLUPART_SCHEME));
  origin.Host = Lower(Part(handle.get(), CURLUPART_HOST));
  origin.Port =
      std::strtol(Part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str(), nullptr, 10);
  origin.HasUserInfo = !Part(handle.get(), CURLUPART_USER).empty() ||
                       !Part(handle.get(), CURLUPART_PASSWORD).empty();
  if (origin.Host.empty()) {
    return std::nullopt;
  }
  return origin;
}

} // namespace orvani
