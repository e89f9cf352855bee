// The URL field's web-address check.
#include "browser/urlcheck.h"

#include <arpa/inet.h>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orvani {

namespace {

// Lower case, because they are compared with lower-cased text.
constexpr std::array<std::string_view, 2> Protocols = {"https://", "http://"};
// Characters a host label may not hold, and the last character of an address may not be.
constexpr std::string_view ForbiddenChars = " :[]@!$()*+,;.'";
// Only this many bytes of an address are looked at, counted from its start.
constexpr std::size_t CheckedLength = 255;

// Takes an unsigned byte: as a signed char, bytes from 128 up would be negative and count as
// control characters.
bool IsBlankOrControl(unsigned char c) {
  return c <= 32;
}

bool IsForbidden(char c) {
  return ForbiddenChars.find(c) != std::string_view::npos;
}

// Independent of the locale; bytes outside A to Z pass unchanged, so the text keeps its length.
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    c = AsciiLower(c);
  return lower;
}

// Returns a view into the caller's text, which must outlive it. Text of blanks only gives an empty
// view, as the second loop stops at first.
std::string_view TrimBlanksAndControls(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlankOrControl(static_cast<unsigned char>(text[first])))
    ++first;
  std::size_t last = text.size();
  while (last > first && IsBlankOrControl(static_cast<unsigned char>(text[last - 1])))
    --last;
  return text.substr(first, last - first);
}

// An optionally signed decimal number: "+", "-" or nothing, then at least one digit.
bool IsWholeNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-'))
    text.remove_prefix(1);
  if (text.empty())
    return false;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

// Walks the host label by label. "a.b" passes; "localhost" has one label and fails; "a..b", "a.b."
// and an empty host fail on an empty label.
bool IsValidHost(std::string_view host) {
  std::size_t labels = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    std::string_view label =
        host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    ++labels;
    if (label.empty())
      return false;
    for (char c : label) {
      if (IsForbidden(c))
        return false;
    }
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  return labels >= 2;
}

// The machine itself by name: the one host of a single label every browser takes.
bool IsLocalhost(std::string_view host) {
  return AsciiLowerCase(host) == "localhost";
}

// "[" + an IPv6 address + "]", as URLs write IPv6 literals.
bool IsBracketedIPv6(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']')
    return false;
  const std::string literal(host.substr(1, host.size() - 2));
  in6_addr address{};
  return inet_pton(AF_INET6, literal.c_str(), &address) == 1;
}

// The host of an authority ("host", "host:port", "[v6]" or "[v6]:port") without its port, or
// nothing when the port is no whole number.
std::optional<std::string_view> HostWithoutPort(std::string_view authority) {
  std::size_t colon = std::string_view::npos;
  if (!authority.empty() && authority.front() == '[') {
    // The colons inside a bracketed literal belong to the address.
    const std::size_t bracket = authority.find(']');
    if (bracket == std::string_view::npos || bracket + 1 == authority.size())
      return authority;
    if (authority[bracket + 1] != ':')
      return std::nullopt;
    colon = bracket + 1;
  } else {
    colon = authority.rfind(':');
    if (colon == std::string_view::npos)
      return authority;
  }
  if (!IsWholeNumber(authority.substr(colon + 1)))
    return std::nullopt;
  return authority.substr(0, colon);
}

// A port as a browser writes it: digits only, 1 to 65535.
bool IsPortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5)
    return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

} // namespace

std::optional<std::string> HostPortAddress(const std::string& text) {
  const std::string_view s = TrimBlanksAndControls(text);
  const std::string_view authority = s.substr(0, s.find('/'));
  // The port's colon: after the bracket of an IPv6 literal, else the only colon there is.
  std::size_t colon = std::string_view::npos;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t bracket = authority.find("]:");
    if (bracket == std::string_view::npos)
      return std::nullopt;
    colon = bracket + 1;
  } else {
    colon = authority.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        authority.find(':', colon + 1) != std::string_view::npos)
      return std::nullopt;
  }
  if (!IsPortNumber(authority.substr(colon + 1)))
    return std::nullopt;
  const std::string address = "http://" + std::string(s);
  if (!IsValidWebsiteUrl(address))
    return std::nullopt;
  return address;
}

bool ValidUrl(const std::string& url) {
  std::string lower = AsciiLowerCase(url);
  // s points into lower, so lower has to stay alive until the copy is handed on.
  std::string_view s = TrimBlanksAndControls(lower);
  if (s.empty() || s == "https://" || s == "http://")
    return false;
  return IsValidWebsiteUrl(std::string(s));
}

bool IsValidWebsiteUrl(const std::string& s) {
  for (char c : s) {
    if (IsBlankOrControl(static_cast<unsigned char>(c)))
      return false;
  }
  if (s.empty())
    return false;

  std::string lower = AsciiLowerCase(s);
  std::string_view protocol;
  for (std::string_view candidate : Protocols) {
    if (std::string_view(lower).substr(0, candidate.size()) == candidate) {
      protocol = candidate;
      break;
    }
  }
  if (protocol.empty())
    return false;

  std::string_view rest =
      std::string_view(s).substr(protocol.size(), CheckedLength - protocol.size());
  const std::string_view authority = rest.substr(0, rest.find('/'));
  const std::optional<std::string_view> host = HostWithoutPort(authority);
  if (!host)
    return false;
  // An address may not end in a forbidden character, except for the bracket that closes an IPv6
  // literal ("http://[::1]").
  if (IsForbidden(s.back()) &&
      !(authority.size() == rest.size() && IsBracketedIPv6(*host) && authority.back() == ']'))
    return false;
  return IsValidHost(*host) || IsLocalhost(*host) || IsBracketedIPv6(*host);
}

} // namespace orvani
