// The INI store: parsing, lookup and the atomic rewrite of the file.
#include "settings/inifile.h"
#include "platform/os/sharedfile.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace orvani {

namespace {

// Parses INI text into ordered sections and entries, finds them by linear search and turns them
// back into text. The file constructor and FromText both feed Parse, and lookups and writes go
// through FindSection and SameName, so names match the same way everywhere. UpdateFile passes the
// output of ToText to ReplaceFileContents. The text is rebuilt, not patched: blanks around "=" and
// lines that Parse dropped are gone after a rewrite.
bool IsBlankOrControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 32 || byte == 127;
}

// Calls take(line) for every line of text. Lines end with LF, CR LF or CR alone, so that a file
// written on any system reads the same.
template <typename Take> void ForEachLine(std::string_view text, Take take) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
      ++end;
    }
    take(text.substr(start, end - start));
    if (end == text.size()) {
      return;
    }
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
  // Each break becomes one blank, so "\r\n" gives two and the length stays the same.
  for (char& c : text) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return text;
}

// The name of a section header line: "[Name]", or "[Name]" followed by blanks and a ";" comment.
std::optional<std::string_view> HeaderName(std::string_view line) {
  if (line.front() != '[') {
    return std::nullopt;
  }
  const std::size_t close = line.find(']');
  if (close != std::string_view::npos) {
    const std::string_view rest = StripView(line.substr(close + 1));
    if (!rest.empty() && rest.front() == ';') {
      return line.substr(1, close - 1);
    }
  }
  if (line.back() == ']') {
    return line.substr(1, line.size() - 2);
  }
  return std::nullopt;
}

std::string ErrorText(const std::string& what, const std::string& fileName, int error) {
  return what + " \"" + fileName + "\": " + std::strerror(error);
}

} // namespace

std::string StripBlanks(const std::string& text) {
  return std::string(StripView(text));
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  const TSharedFileState file = ReadSharedFile(fileName_);
  if (file.Read == TSharedFileRead::Unreadable) {
    throw TIniFileError(ErrorText("Cannot read settings file", fileName_, file.Error));
  }
  Parse(file.Text);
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
  std::size_t bytesLooked = 0;
  ForEachLine(all, [&](std::string_view raw) {
    bytesLooked += raw.size() + 1;
    const std::string_view line = StripView(raw);
    if (line.empty()) {
      return;
    }
    if (const std::optional<std::string_view> header = HeaderName(line)) {
      const std::string name(StripView(*header));
      current = FindSection(name);
      if (!current) {
        current = &AddSection(name);
      }
      blocks_.push_back({std::string(line), static_cast<std::size_t>(current - sections_.data())});
      return;
    }
    const std::size_t block = blocks_.empty() ? 0 : blocks_.size() - 1;
    const size_t eq = line.find('=');
    bytesLooked += eq == std::string_view::npos ? line.size() : eq;
    // Comments, text without "=" and keys outside every section are not read, but they are the
    // user's: they come back unchanged when the file is rewritten.
    if (line.front() == ';' || !current || eq == std::string_view::npos) {
      if (current) {
        current->Entries.push_back({std::string(line), "", true, block});
      } else {
        leadingLines_.emplace_back(line);
      }
      return;
    }
    std::string key(StripView(line.substr(0, eq)));
    // Of two entries with one name only the first is ever read; the later one stays a line of the
    // file in its place.
    if (FindEntry(*current, key) != nullptr) {
      current->Entries.push_back({std::string(line), "", true, block});
      return;
    }
    current->Entries.push_back(
        {std::move(key), std::string(StripView(line.substr(eq + 1))), false, block});
    TSection& section = *current;
    section.KeyIndex.Add(section.Entries.back().Key, section.Entries.size() - 1,
                         [&section](std::size_t entry) { return section.KeyOf(entry); });
  });
  readWork_ = bytesLooked + sectionIndex_.Probes();
  for (const TSection& section : sections_) {
    readWork_ += section.KeyIndex.Probes();
  }
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& name) const {
  const long found = sectionIndex_.Find(
      name, [this](std::size_t section) { return std::string_view(sections_[section].Name); });
  return found < 0 ? nullptr : &sections_[static_cast<std::size_t>(found)];
}

TIniFile::TSection* TIniFile::FindSection(const std::string& name) {
  // as_const picks the const overload; without it this method would call itself. Casting const
  // away is allowed because this object is not const.
  return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

TIniFile::TSection& TIniFile::AddSection(const std::string& name) {
  sections_.push_back({name, {}, {}, blocks_.size()});
  sectionIndex_.Add(name, sections_.size() - 1, [this](std::size_t section) {
    return std::string_view(sections_[section].Name);
  });
  return sections_.back();
}

const TIniFile::TEntry* TIniFile::FindEntry(const TSection& section, const std::string& key) {
  const long found =
      section.KeyIndex.Find(key, [&section](std::size_t entry) { return section.KeyOf(entry); });
  return found < 0 ? nullptr : &section.Entries[static_cast<std::size_t>(found)];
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
  StoreValue(section, key, value);
}

bool TIniFile::StoreValue(const std::string& section, const std::string& key,
                          const std::string& value) {
  TSection* found = FindSection(section);
  if (!found) {
    found = &AddSection(section);
    blocks_.push_back({"", static_cast<std::size_t>(found - sections_.data())});
  }
  const std::size_t sectionNumber = static_cast<std::size_t>(found - sections_.data());
  std::size_t entryNumber = 0;
  if (const TEntry* entry = FindEntry(*found, key)) {
    if (entry->Value == value) {
      return false;
    }
    TEntry& stored = const_cast<TEntry&>(*entry);
    stored.Value = value;
    entryNumber = static_cast<std::size_t>(entry - found->Entries.data());
  } else {
    found->Entries.push_back({key, value, false, found->FirstBlock});
    entryNumber = found->Entries.size() - 1;
    found->KeyIndex.Add(key, entryNumber,
                        [found](std::size_t entry) { return found->KeyOf(entry); });
  }
  TEntry& changed = found->Entries[entryNumber];
  if (!changed.Pending) {
    changed.Pending = true;
    pending_.emplace_back(sectionNumber, entryNumber);
  }
  return true;
}

std::string TIniFile::ToText() const {
  // The lines of each block, gathered in one pass so that many blocks stay linear.
  std::vector<std::vector<const TEntry*>> blockLines(blocks_.size());
  for (const TSection& section : sections_) {
    for (const TEntry& entry : section.Entries) {
      blockLines[entry.Block].push_back(&entry);
    }
  }
  std::string text;
  for (const std::string& line : leadingLines_) {
    text += OneLine(line) + "\n";
  }
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    if (!text.empty()) {
      text += "\n";
    }
    const TBlock& block = blocks_[b];
    text += block.Header.empty() ? "[" + OneLine(sections_[block.Section].Name) + "]\n"
                                 : block.Header + "\n";
    for (const TEntry* entry : blockLines[b]) {
      if (entry->IsVerbatim) {
        text += OneLine(entry->Key) + "\n";
      } else {
        text += OneLine(entry->Key) + "=" + OneLine(entry->Value) + "\n";
      }
    }
  }
  // A kept first line that itself begins with the byte-order mark would lose it when read back,
  // since a leading mark is skipped: a mark of its own in front keeps that line whole.
  if (std::string_view(text).starts_with(kUtf8ByteOrderMark)) {
    text.insert(0, kUtf8ByteOrderMark);
  }
  return text;
}

std::optional<std::string> TIniFile::MergedText(const TSharedFileState& file,
                                                std::optional<TIniFile>& merged) const {
  if (file.Read != TSharedFileRead::Read) {
    merged.reset();
    return ToText();
  }
  if (pending_.empty()) {
    return std::nullopt; // nothing of this store to add to the file as it is
  }
  merged = FromText(fileName_, file.Text);
  for (const auto& [section, entry] : pending_) {
    const TEntry& ours = sections_[section].Entries[entry];
    merged->StoreValue(sections_[section].Name, ours.Key, ours.Value);
  }
  if (merged->pending_.empty()) {
    return std::nullopt; // the file holds this store's values already
  }
  return merged->ToText();
}

void TIniFile::UpdateFile() {
  std::optional<TIniFile> merged;
  const int error = UpdateSharedFile(
      fileName_, [&](const TSharedFileState& file) { return MergedText(file, merged); });
  if (error != 0) {
    throw TIniFileError(ErrorText("Cannot write settings file", fileName_, error));
  }
  if (merged) {
    *this = std::move(*merged);
  }
  for (const auto& [section, entry] : pending_) {
    sections_[section].Entries[entry].Pending = false;
  }
  pending_.clear();
}

} // namespace orvani
