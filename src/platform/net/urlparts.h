// libcurl's URL handles as the HTTP client and the origin check use them: the owning handle, the
// flags a URL the client is asked for is parsed with, and reading one part.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace orvani {

struct TCurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using TCurlUrl = std::unique_ptr<CURLU, TCurlUrlFree>;

// A URL without a scheme gets one guessed; any scheme parses (the client refuses others later).
constexpr unsigned kRequestUrlFlags = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME;

// The part of url, "" when it has none.
std::string CurlUrlPart(CURLU* url, CURLUPart part, unsigned flags = 0);

} // namespace orvani
