// Tool types from the tool-types file in the program drawer and from NAME=VALUE arguments.
#include "platform/os/tooltypes.h"

#include "platform/os/drawers.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace orvani {

namespace {

std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}

bool IsBlank(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

bool SameNameNoCase(const std::string& entry, size_t nameLength, const std::string& name) {
  if (nameLength != name.size()) {
    return false;
  }
  for (size_t i = 0; i < nameLength; ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(entry[i]) != lower(name[i])) {
      return false;
    }
  }
  return true;
}

// Reads the tool-types file into toolTypes. False when there is no such file.
bool ReadToolTypesFile(std::vector<std::string>& toolTypes) {
  const std::string path = ProgramDrawer() + "/" + ProgramName() + ".tooltypes";
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::printf("Cannot read the tool types %s\n", path.c_str());
    std::fflush(stdout);
    return false;
  }
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!IsBlank(line)) {
      toolTypes.push_back(line);
    }
  }
  return true;
}

} // namespace

// An argument is a tool type when it has "=" and a plain name before it, so that a URL with a
// query ("http://x?a=b") stays an ordinary argument.
bool IsToolTypeArgument(const std::string& argument) {
  const size_t equals = argument.find('=');
  if (equals == std::string::npos || equals == 0 || !IsNameStart(argument[0])) {
    return false;
  }
  for (size_t i = 1; i < equals; ++i) {
    if (!IsNameChar(argument[i])) {
      return false;
    }
  }
  return true;
}

void SetProgramArguments(int argc, const char* const* argv) {
  std::vector<std::string>& arguments = Arguments();
  arguments.clear();
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i] ? argv[i] : "");
  }
}

const std::vector<std::string>& ProgramArguments() {
  return Arguments();
}

std::unique_ptr<TDiskObject> GetDiskObject() {
  auto icon = std::make_unique<TDiskObject>();
  bool found = false;
  for (const std::string& argument : ProgramArguments()) {
    if (IsToolTypeArgument(argument)) {
      icon->ToolTypes.push_back(argument);
      found = true;
    }
  }
  std::vector<std::string> fileLines;
  if (ReadToolTypesFile(fileLines)) {
    found = true;
    icon->ToolTypes.insert(icon->ToolTypes.end(), fileLines.begin(), fileLines.end());
  }
  if (!found) {
    return nullptr;
  }
  return icon;
}

std::optional<std::string> FindToolType(const std::vector<std::string>& toolTypes,
                                        const std::string& name) {
  for (const std::string& entry : toolTypes) {
    // An entry without "=" is a name alone, with an empty value, as in an icon.
    const size_t equals = entry.find('=');
    const size_t nameLength = equals == std::string::npos ? entry.size() : equals;
    if (SameNameNoCase(entry, nameLength, name)) {
      return equals == std::string::npos ? std::string() : entry.substr(equals + 1);
    }
  }
  return std::nullopt;
}

} // namespace orvani
