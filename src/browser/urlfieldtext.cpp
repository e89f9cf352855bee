#include "browser/urlfieldtext.h"

#include <cctype>

#include "platform/os/codepage.h"

namespace orvani {

std::string PasteIntoUrlField(const std::string& field, const std::string& clip) {
  std::string head = clip.substr(0, 4);
  for (char& c : head) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return head == "http" ? clip : field + clip;
}

std::string UrlFieldRefusal(const std::string& text, const std::vector<TSearchEngine>& engines,
                            int32_t defaultEngine) {
  std::string lower;
  for (const char c : text) {
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const size_t first = lower.find_first_not_of(" \t");
  const std::string head = first == std::string::npos ? "" : lower.substr(first);
  if (head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0) {
    return "Not a valid web address: " + text;
  }
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    return "No search engine has the shortcut \"" + text.substr(0, colon) + "\"";
  }
  if (defaultEngine < 0 || static_cast<size_t>(defaultEngine) >= engines.size()) {
    return "No default search engine: choose one in the settings";
  }
  return "Nothing to load";
}

std::string PageWindowTitle(const std::string& utf8Title) {
  return "Orvani - " + Utf8ToSystem(utf8Title);
}

} // namespace orvani
