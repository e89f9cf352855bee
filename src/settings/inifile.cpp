// The INI store: parsing, lookup and the atomic rewrite of the file.
#include "settings/inifile.h"
#include "platform/os/atomicfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvani {

namespace {

bool IsBlankOrControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 32 || byte == 127;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

// A line break inside a stored text would split its entry into two lines of the file.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return text;
}

std::string ErrorText(const std::string& what, const std::string& fileName, int error) {
  return what + " \"" + fileName + "\": " + std::strerror(error);
}

} // namespace

std::string StripBlanks(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) {
    ++begin;
  }
  while (end > begin && IsBlankOrControl(text[end - 1])) {
    --end;
  }
  return text.substr(begin, end - begin);
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return;
    }
    throw TIniFileError(ErrorText("Cannot read settings file", fileName_, errno));
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw TIniFileError(ErrorText("Cannot read settings file", fileName_, error));
    }
    if (n == 0) {
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  Parse(text);
}

TIniFile TIniFile::FromText(std::string fileName, const std::string& text) {
  TIniFile ini;
  ini.fileName_ = std::move(fileName);
  ini.Parse(text);
  return ini;
}

void TIniFile::Parse(const std::string& text) {
  TSection* current = nullptr;
  std::istringstream lines(text);
  std::string raw;
  while (std::getline(lines, raw)) {
    const std::string line = StripBlanks(raw);
    if (line.empty()) {
      continue;
    }
    if (line.front() == ';') {
      if (current) {
        current->Entries.push_back({line, "", true});
      } else {
        leadingComments_.push_back(line);
      }
      continue;
    }
    if (line.front() == '[' && line.back() == ']') {
      const std::string name = StripBlanks(line.substr(1, line.size() - 2));
      current = FindSection(name);
      if (!current) {
        sections_.push_back({name, {}});
        current = &sections_.back();
      }
      continue;
    }
    const size_t eq = line.find('=');
    // Keys outside every section and lines that are no entry cannot be read back: dropped.
    if (!current || eq == std::string::npos) {
      continue;
    }
    std::string key = StripBlanks(line.substr(0, eq));
    std::string value = StripBlanks(line.substr(eq + 1));
    bool known = false;
    for (const TEntry& entry : current->Entries) {
      known = known || (!entry.IsComment && SameName(entry.Key, key));
    }
    // Of two entries with one name only the first is ever read; the later one is dropped.
    if (!known) {
      current->Entries.push_back({std::move(key), std::move(value), false});
    }
  }
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& name) const {
  for (const TSection& section : sections_) {
    if (SameName(section.Name, name)) {
      return &section;
    }
  }
  return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const std::string& name) {
  return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

std::optional<std::string> TIniFile::ReadValue(const std::string& section,
                                               const std::string& key) const {
  const TSection* found = FindSection(section);
  if (!found) {
    return std::nullopt;
  }
  for (const TEntry& entry : found->Entries) {
    if (!entry.IsComment && SameName(entry.Key, key)) {
      return entry.Value;
    }
  }
  return std::nullopt;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  return ReadValue(section, key).value_or(def);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  TSection* found = FindSection(section);
  if (!found) {
    sections_.push_back({section, {}});
    found = &sections_.back();
  }
  for (TEntry& entry : found->Entries) {
    if (!entry.IsComment && SameName(entry.Key, key)) {
      entry.Value = value;
      return;
    }
  }
  found->Entries.push_back({key, value, false});
}

std::string TIniFile::ToText() const {
  std::string text;
  for (const std::string& comment : leadingComments_) {
    text += OneLine(comment) + "\n";
  }
  for (const TSection& section : sections_) {
    if (!text.empty()) {
      text += "\n";
    }
    text += "[" + OneLine(section.Name) + "]\n";
    for (const TEntry& entry : section.Entries) {
      if (entry.IsComment) {
        text += OneLine(entry.Key) + "\n";
      } else {
        text += OneLine(entry.Key) + "=" + OneLine(entry.Value) + "\n";
      }
    }
  }
  return text;
}

void TIniFile::UpdateFile() const {
  if (const int error = ReplaceFileContents(fileName_, ToText()); error != 0)
    throw TIniFileError(ErrorText("Cannot write settings file", fileName_, error));
}

} // namespace orvani
