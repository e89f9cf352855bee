// The INI store: parsing, lookup and the atomic rewrite of the file.
#include "settings/inifile.h"
#include "platform/os/atomicfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string_view>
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

// Names compare without regard to ASCII case: the lookup tables hold them lower-cased.
std::string NameKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    c = LowerAscii(c);
  }
  return key;
}

// Calls take(line) for every line of text. Lines end with LF, CR LF or CR alone, so that a file
// written on any system reads the same.
template <typename Take> void ForEachLine(std::string_view text, Take take) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      take(text.substr(start));
      return;
    }
    take(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

// StripBlanks without a copy.
std::string_view StripView(std::string_view text) {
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

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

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
  return std::string(StripView(text));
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
  std::string_view all = text;
  if (all.starts_with(kUtf8ByteOrderMark)) {
    all.remove_prefix(kUtf8ByteOrderMark.size());
  }
  ForEachLine(all, [&](std::string_view raw) {
    const std::string_view line = StripView(raw);
    if (line.empty()) {
      return;
    }
    if (line.front() == '[' && line.back() == ']') {
      const std::string name(StripView(line.substr(1, line.size() - 2)));
      current = FindSection(name);
      if (!current) {
        current = &AddSection(name);
      }
      return;
    }
    const size_t eq = line.find('=');
    // Comments, text without "=" and keys outside every section are not read, but they are the
    // user's: they come back unchanged when the file is rewritten.
    if (line.front() == ';' || !current || eq == std::string_view::npos) {
      if (current) {
        current->Entries.push_back({std::string(line), "", true});
      } else {
        leadingLines_.emplace_back(line);
      }
      return;
    }
    std::string key(StripView(line.substr(0, eq)));
    // Of two entries with one name only the first is ever read; the later one is dropped.
    if (current->KeyIndex.emplace(NameKey(key), current->Entries.size()).second) {
      current->Entries.push_back(
          {std::move(key), std::string(StripView(line.substr(eq + 1))), false});
    }
  });
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& name) const {
  const auto found = sectionIndex_.find(NameKey(name));
  return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

TIniFile::TSection* TIniFile::FindSection(const std::string& name) {
  return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

TIniFile::TSection& TIniFile::AddSection(const std::string& name) {
  sectionIndex_.emplace(NameKey(name), sections_.size());
  sections_.push_back({name, {}, {}});
  return sections_.back();
}

const TIniFile::TEntry* TIniFile::FindEntry(const TSection& section, const std::string& key) {
  const auto found = section.KeyIndex.find(NameKey(key));
  return found == section.KeyIndex.end() ? nullptr : &section.Entries[found->second];
}

std::optional<std::string> TIniFile::ReadValue(const std::string& section,
                                               const std::string& key) const {
  const TSection* found = FindSection(section);
  const TEntry* entry = found ? FindEntry(*found, key) : nullptr;
  if (!entry) {
    return std::nullopt;
  }
  return entry->Value;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  return ReadValue(section, key).value_or(def);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  TSection* found = FindSection(section);
  if (!found) {
    found = &AddSection(section);
  }
  if (const TEntry* entry = FindEntry(*found, key)) {
    TEntry& stored = const_cast<TEntry&>(*entry);
    changed_ = changed_ || stored.Value != value;
    stored.Value = value;
    return;
  }
  found->KeyIndex.emplace(NameKey(key), found->Entries.size());
  found->Entries.push_back({key, value, false});
  changed_ = true;
}

std::string TIniFile::ToText() const {
  std::string text;
  for (const std::string& line : leadingLines_) {
    text += OneLine(line) + "\n";
  }
  for (const TSection& section : sections_) {
    if (!text.empty()) {
      text += "\n";
    }
    text += "[" + OneLine(section.Name) + "]\n";
    for (const TEntry& entry : section.Entries) {
      if (entry.IsVerbatim) {
        text += OneLine(entry.Key) + "\n";
      } else {
        text += OneLine(entry.Key) + "=" + OneLine(entry.Value) + "\n";
      }
    }
  }
  return text;
}

void TIniFile::UpdateFile() {
  if (const int error = ReplaceFileContents(fileName_, ToText()); error != 0)
    throw TIniFileError(ErrorText("Cannot write settings file", fileName_, error));
  changed_ = false;
}

} // namespace orvani
