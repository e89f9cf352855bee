// The URL field's web-address check.
#include "browser/urlcheck.h"

#include <array>
#include <cstddef>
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

} // namespace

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
  if (s.empty() || IsForbidden(s.back()))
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
  std::string_view host = rest.substr(0, rest.find('/'));
  // Splits at the last colon: "a.b:80" leaves host "a.b", "a.b:" fails for want of digits, and
  // "a.b:1:2" leaves "a.b:1", which IsValidHost refuses for its colon.
  std::size_t colon = host.rfind(':');
  if (colon != std::string_view::npos) {
    if (!IsWholeNumber(host.substr(colon + 1)))
      return false;
    host = host.substr(0, colon);
  }
  return IsValidHost(host);
}

} // namespace orvani
