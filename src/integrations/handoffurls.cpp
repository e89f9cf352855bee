#include "integrations/handoffurls.h"

#include <cctype>

namespace orvani {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

} // namespace

bool IsYouTubeUrl(const std::string& url, const TServices& services) {
  const std::string lower = Lower(url);
  if (Contains(lower, Lower(services.YouTubeHostText))) {
    return (Contains(lower, "/watch?") && Contains(lower, "v=")) || Contains(lower, "/shorts/");
  }
  return Contains(lower, Lower(services.YouTubeShortHostText));
}

bool IsYouTubeUrl(const std::string& url) {
  return IsYouTubeUrl(url, Services());
}

bool IsMapUrl(const std::string& url, const TServices& services) {
  const std::string lower = Lower(url);
  const bool google = Contains(lower, Lower(services.GoogleHostText)) &&
                      Contains(lower, "/maps/") && Contains(lower, "@");
  const bool openStreetMap =
      Contains(lower, Lower(services.OpenStreetMapHostText)) && Contains(lower, "#map=");
  return google || openStreetMap;
}

bool IsMapUrl(const std::string& url) {
  return IsMapUrl(url, Services());
}

} // namespace orvani
