#include "downloads/itchiourl.h"

namespace orvani {

bool IsItchIoUrl(const std::string& url, const TServices& services) {
  return UrlHolds(url, "." + services.ItchDomain + "/");
}

bool IsItchIoUrl(const std::string& url) {
  return IsItchIoUrl(url, Services());
}

} // namespace orvani
