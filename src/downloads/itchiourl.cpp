#include "downloads/itchiourl.h"

#include <cctype>

namespace orvani {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

} // namespace

bool IsItchIoUrl(const std::string& url, const TServices& services) {
  return Lower(url).find("." + Lower(services.ItchDomain) + "/") != std::string::npos;
}

bool IsItchIoUrl(const std::string& url) {
  return IsItchIoUrl(url, Services());
}

} // namespace orvani
