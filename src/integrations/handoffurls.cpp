/*
 * Decides by plain text search whether a page URL suits the video player or the map viewer. The
 * overloads without services use the configuration that Services() returns.
 */
#include "integrations/handoffurls.h"

namespace orvani {

bool IsYouTubeUrl(const std::string& url, const TServices& services) {
  // A URL holding the main host text is decided here alone; the short-link host is not tried
  // afterwards.
  if (UrlHolds(url, services.YouTubeHostText)) {
    return (UrlHolds(url, "/watch?") && UrlHolds(url, "v=")) || UrlHolds(url, "/shorts/");
  }
  return UrlHolds(url, services.YouTubeShortHostText);
}

bool IsYouTubeUrl(const std::string& url) {
  return IsYouTubeUrl(url, Services());
}

bool IsMapUrl(const std::string& url, const TServices& services) {
  const bool google =
      UrlHolds(url, services.GoogleHostText) && UrlHolds(url, "/maps/") && UrlHolds(url, "@");
  const bool openStreetMap =
      UrlHolds(url, services.OpenStreetMapHostText) && UrlHolds(url, "#map=");
  return google || openStreetMap;
}

bool IsMapUrl(const std::string& url) {
  return IsMapUrl(url, Services());
}

} // namespace orvani
