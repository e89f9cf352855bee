// The About window's texts.
#include "platform/aboutunit.h"

namespace orvani {

// The search is case-sensitive and matches anywhere in the text; an empty base URL gives "Unsecure
// Orvani Server".
std::string AboutServerText(bool ownServer, const std::string& baseUrl) {
  if (ownServer)
    return baseUrl;
  const bool secure = baseUrl.find("https://") != std::string::npos;
  return std::string(secure ? "Secure" : "Unsecure") + " Orvani Server";
}

} // namespace orvani
