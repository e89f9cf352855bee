// Tool types and command-line URL of the program's start.
#include "app/startsettings.h"

#include "app/session.h"

namespace orvani {

namespace {

// Turns tool types and command-line arguments into shared session variables. GetIconSettings and
// GetParams fetch the program's own icon and arguments and hand them to the functions ending in
// From, which do the work on whatever input they are given.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

} // namespace

std::string GetStrToolType(const TDiskObject* icon, const std::string& name,
                           const std::string& def) {
  if (!icon || icon->ToolTypes.empty()) {
    return def;
  }
  return FindToolType(icon->ToolTypes, name).value_or(def);
}

void GetIconSettingsFrom(const TDiskObject* icon) {
  if (!icon) {
    return;
  }
  ServerName = GetStrToolType(icon, "WRPSERVER", "");
  ServerToken = GetStrToolType(icon, "WRPTOKEN", "");
  // The tool type can only switch secure connections off: false stays false even with "YES", while
  // "yes" keeps true and "ON" turns it to false.
  if (UseSSL) {
    UseSSL = UpperAscii(GetStrToolType(icon, "USESSL", "YES")) == "YES";
  }
}

void GetIconSettings() {
  const std::unique_ptr<TDiskObject> icon = GetDiskObject();
  GetIconSettingsFrom(icon.get());
}

void GetParamsFrom(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // substr clips at the end, so an empty or short argument just fails to match.
    if (LowerAscii(argument.substr(0, 4)) == "http" && !IsToolTypeArgument(argument)) {
      NextUrlToLoad = argument;
      return;
    }
  }
}

void GetParams() {
  GetParamsFrom(ProgramArguments());
}

} // namespace orvani
