/*
 * Builds request addresses by plain joining. No slash is added and nothing is escaped, so each
 * path passed in must already begin with "/" and be in URL form.
 */
#include "protocol/requesturls.h"

#include "protocol/textutil.h"

namespace orvani {

std::string ClickRequestUrl(const std::string& base, const std::string& mapPath, int32_t x1,
                            int32_t y1, int32_t x2, int32_t y2) {
  return base + mapPath + "?" + std::to_string(x1) + "," + std::to_string(y1) + "," +
         std::to_string(x2) + "," + std::to_string(y2);
}

std::string PictureUrl(const std::string& base, const std::string& picturePath) {
  return base + picturePath;
}

std::string PosLookupUrl(const std::string& base, const std::string& mapPath, int32_t x,
                         int32_t y) {
  // The match is case-sensitive. For example "/map/7.map" with x 10 and y 20 gives base +
  // "/pos/7.map?10,20".
  return base + ReplaceAll(mapPath, "/map/", "/pos/") + "?" + std::to_string(x) + "," +
         std::to_string(y);
}

std::string CopyTextUrl(const std::string& base) {
  return base + "/clip/?copy";
}

std::string ServerClipboardUrl(const std::string& base) {
  return base + "/clip/";
}

} // namespace orvani
