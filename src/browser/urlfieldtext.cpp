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

std::string PageWindowTitle(const std::string& utf8Title) {
  return "Orvani - " + Utf8ToSystem(utf8Title);
}

} // namespace orvani
