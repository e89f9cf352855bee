/*
 * Splits a server version text into major and minor numbers and derives from them which features
 * are available. Both numbers must be stored first, since IsVersBiggerAs reads them back for each
 * feature.
 */
#include "protocol/serverversion.h"

#include <string_view>

#include "protocol/textutil.h"

namespace orvani {

bool IsVersBiggerAs(const TServerVersion& version, int32_t major, int32_t minor) {
  // An equal version is enough, and a higher major wins whatever the minor: 1.0 passes for 0.7.
  return version.ServerMajor > major ||
         (version.ServerMajor == major && version.ServerMinor >= minor);
}

bool ParseServerVersion(TServerVersion& version, const std::string& text) {
  std::string_view trimmed = TrimBlanks(text);
  size_t blank = trimmed.find(' ');
  if (blank == std::string_view::npos) {
    return false;
  }
  std::string_view number = trimmed.substr(blank + 1);
  size_t dot = number.find('.');
  if (dot == std::string_view::npos) {
    // A number without a dot is taken as the minor part: "Orvani-Server 5" becomes 0.5.
    version.ServerMajor = 0;
    version.ServerMinor = WholeIntOr(number, 0);
  } else {
    version.ServerMajor = WholeIntOr(number.substr(0, dot), 0);
    version.ServerMinor = WholeIntOr(number.substr(dot + 1), 0);
  }
  version.PosLookupAvailable = IsVersBiggerAs(version, 0, 3);
  version.HomeEndAvailable = IsVersBiggerAs(version, 0, 7);
  version.ClipboardMenusEnabled = IsVersBiggerAs(version, 0, 2);
  return true;
}

} // namespace orvani
