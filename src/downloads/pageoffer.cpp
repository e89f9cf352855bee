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
  if (result.empty()) return "NewFile";
  return result;
}

}  // namespace orvani
