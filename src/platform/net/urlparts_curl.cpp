#include "platform/net/urlparts.h"

namespace orvani {

std::string CurlUrlPart(CURLU* url, CURLUPart part, unsigned flags) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) {
    return {};
  }
  std::string text = value;
  curl_free(value);
  return text;
}

} // namespace orvani
