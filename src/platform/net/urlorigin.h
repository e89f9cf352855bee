// The origin of a URL (scheme, host, port) as the HTTP client reads it, so that a URL built from
// outside text can be checked to lead where it is meant to before anything is sent.
#pragma once

#include <optional>
#include <string>

namespace orvani {

struct TUrlOrigin {
  std::string Scheme; // lower case
  std::string Host;   // lower case, as written (brackets around an IPv6 address)
  long Port = 0;      // the port actually used (the scheme's default when none is named)
  bool HasUserInfo = false;

  bool SameOrigin(const TUrlOrigin& other) const {
    return Scheme == other.Scheme && Host == other.Host && Port == other.Port;
  }
};

// The origin of url, read with the HTTP client's own rules; nothing when url does not parse or
// names no host.
std::optional<TUrlOrigin> UrlOrigin(const std::string& url);

} // namespace orvani
