/*
 * Turns text offered by a page into a local file name. LinkStartingName isolates the last part of
 * a link, has MakeFileName clean it and then limits its length, so the limit counts cleaned
 * characters. HasFileNamePart and CutUtf8 stand alone, and nothing here keeps state.
 */
#include "downloads/pageoffer.h"

namespace orvani {

std::string MakeFileName(std::string_view s) {
  std::string result;
  result.reserve(s.size());
  for (const char c : s) {
    if (c == ' ') {
      result += '_';
    } else if (c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
               (c >= 'a' && c <= 'z')) {
      result += c;
    }
  }
  if (result.empty())
    return "NewFile";
  return result;
}

std::string LinkStartingName(std::string_view link) {
  const auto separator = link.find_last_of("/\\:");
  const std::string_view last =
      separator == std::string_view::npos ? link : link.substr(separator + 1);
  // A link ending in a separator leaves an empty part, which comes back as "NewFile", so name is
  // never empty here.
  std::string name = MakeFileName(last);
  constexpr std::size_t kMaxStem = 25;
  if (name.size() <= kMaxStem)
    return name;
  // A 30-letter stem with ".zip" becomes its first 25 letters plus ".zip", 29 in all.
  const auto dot = name.rfind('.');
  const std::string extension = (dot == std::string::npos || dot == 0) ? "" : name.substr(dot);
  return name.substr(0, kMaxStem) + extension;
}

bool HasFileNamePart(std::string_view path) {
  return !path.empty() && path.back() != '/' && path.back() != ':';
}

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes)
    return std::string(text);
  // text[end] is the first byte left out. With "aé" (61 C3 A9) and maxBytes 2 it is A9, so end
  // drops to 1 and "a" remains.
  std::size_t end = maxBytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the character that was cut.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return std::string(text.substr(0, end));
}

} // namespace orvani
