/*
 * Replaces character references in a single pass from left to right. DecodeCharacterReferences
 * copies the text up to each "&" and hands the reference to DecodeNumeric or DecodeNamed, which
 * append the characters to the shared output and return the length they read. A return of 0 means
 * nothing was appended, and the "&" is then kept as text. Decoded output is not read again, so
 * "&amp;lt;" becomes "&lt;" and not "<".
 */
#include "protocol/htmlentities.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvani {

namespace {

// Bounds the scan in DecodeNamed; a longer name added to the table would not be found unless this
// grows with it.
constexpr size_t kLongestName = 32; // the longest name in the table, ";" included

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Takes a code point that NumericReplacement has already checked; surrogates and values above
// 0x10FFFF are not caught here. For example, 0xE9 gives the bytes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Numeric references in 0x80..0x9F name the characters of windows-1252, as browsers read them.
uint32_t NumericReplacement(uint32_t cp) {
  static const uint16_t kWindows1252[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0xFFFD;
  }
  if (cp >= 0x80 && cp <= 0x9F) {
    return kWindows1252[cp - 0x80];
  }
  return cp;
}

// "&#..." at raw[pos] (pos at "&"): appends the character and returns the length read, or 0 when
// no digit follows.
size_t DecodeNumeric(std::string_view raw, size_t pos, std::string& out) {
  // Skips "&#"; the caller has checked that the "#" is there.
  size_t i = pos + 2;
  const bool hex = i < raw.size() && (raw[i] == 'x' || raw[i] == 'X');
  if (hex) {
    ++i;
  }
  const size_t digitsStart = i;
  // Cannot overflow: it grows only while it is at most 0x10FFFF, so it ends no higher than
  // 0x10FFFF * 16 + 15, which fits in 32 bits and is replaced by U+FFFD.
  uint32_t value = 0;
  for (; i < raw.size(); ++i) {
    const char c = raw[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    // Past the last code point the value only needs to stay too large.
    value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + digit;
  }
  // Covers "&#;" and "&#x;" alike: returning 0 leaves all their characters as text.
  if (i == digitsStart) {
    return 0;
  }
  if (i < raw.size() && raw[i] == ';') {
    ++i;
  }
  AppendUtf8(out, NumericReplacement(value));
  return i - pos;
}

// The binary search needs kHtmlEntities sorted by name in byte order, with a name before its
// longer forms ("amp" before "amp;"). An entry out of order can make lookups miss.
const THtmlEntity* FindName(std::string_view name) {
  const THtmlEntity* end = kHtmlEntities + kHtmlEntityCount;
  const THtmlEntity* found =
      std::lower_bound(kHtmlEntities, end, name, [](const THtmlEntity& entity, std::string_view n) {
        return std::string_view(entity.Name) < n;
      });
  return found != end && std::string_view(found->Name) == name ? found : nullptr;
}

// "&name" at raw[pos]: appends the characters of the longest name in the table and returns the
// length read, or 0 when none matches (or an attribute keeps it as written).
size_t DecodeNamed(std::string_view raw, size_t pos, bool inAttribute, std::string& out) {
  size_t end = pos + 1;
  while (end < raw.size() && end - pos - 1 < kLongestName && IsAsciiAlnum(raw[end])) {
    ++end;
  }
  if (end < raw.size() && raw[end] == ';' && end - pos - 1 < kLongestName) {
    ++end;
  }
  // Tries the whole run first and then drops one character at a time. With "eacute" in the table,
  // "&eacutes" in text fails at 7 characters, matches at 6 and leaves the "s" as text.
  for (size_t length = end - pos - 1; length > 0; --length) {
    const THtmlEntity* entity = FindName(raw.substr(pos + 1, length));
    if (entity == nullptr) {
      continue;
    }
    const size_t after = pos + 1 + length;
    const bool withSemicolon = raw[after - 1] == ';';
    // Keeps the query part of a link whole: in an attribute, "&eacute=1" is a parameter name and
    // not a letter.
    if (!withSemicolon && inAttribute && after < raw.size() &&
        (raw[after] == '=' || IsAsciiAlnum(raw[after]))) {
      return 0;
    }
    out += entity->Utf8;
    return length + 1;
  }
  return 0;
}

} // namespace

std::string DecodeCharacterReferences(std::string_view raw, bool inAttribute) {
  std::string out;
  out.reserve(raw.size());
  size_t pos = 0;
  while (pos < raw.size()) {
    const size_t amp = raw.find('&', pos);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(pos));
      break;
    }
    out.append(raw.substr(pos, amp - pos));
    size_t used = 0;
    if (amp + 1 < raw.size() && raw[amp + 1] == '#') {
      used = DecodeNumeric(raw, amp, out);
    } else {
      used = DecodeNamed(raw, amp, inAttribute, out);
    }
    // Stepping over the "&" alone guarantees progress, and what follows it is read as ordinary
    // text.
    if (used == 0) {
      out += '&';
      used = 1;
    }
    pos = amp + used;
  }
  return out;
}

} // namespace orvani
