// TIniFile: the program's INI text store. It reads a file once, keeps every section and key in
// memory in the order met, answers reads from memory and writes the file only on UpdateFile
// (cached updates), replacing it atomically.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings/nameindex.h"

namespace orvani {

// Reading or writing the file failed. what() names the file and the reason.
class TIniFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
public:
  // Reads fileName. A missing file is no error: the store starts empty. A file that exists but
  // cannot be read raises TIniFileError, so that a later UpdateFile cannot replace settings that
  // were never seen.
  explicit TIniFile(std::string fileName);

  // Builds a store from text, as if read from fileName (nothing is read).
  static TIniFile FromText(std::string fileName, const std::string& text);

  const std::string& FileName() const { return fileName_; }

  // The stored value of key in section (names compare without regard to ASCII case), or nothing
  // when the section or the key is missing.
  std::optional<std::string> ReadValue(const std::string& section, const std::string& key) const;
  // ReadValue, or def when the key is missing. An empty stored value is returned as it stands.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;

  // Stores value in memory only: an existing key keeps its place and spelling, a new key goes to
  // the end of its section, a new section to the end of the file. Line breaks inside key or value
  // are written as blanks, so that one entry always stays one line of the file.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

  // The whole store as file text: "[Section]" followed by its "key=value" lines, a blank line
  // between sections, every line ended by "\n". Lines that are no entry (comments, text without
  // "=", keys before the first section) come back where they were, stripped of surrounding blanks.
  std::string ToText() const;

  // True when a WriteString since reading or since the last successful UpdateFile changed what
  // the file would hold.
  bool Changed() const { return changed_; }

  // Replaces the file with ToText(): the text goes to a temporary file beside it, which is synced
  // and then renamed over the file, so the old file stays whole when anything fails. Raises
  // TIniFileError naming the file and the system's reason.
  void UpdateFile();

private:
  struct TEntry {
    std::string Key; // for a line that is no entry: the whole line
    std::string Value;
    bool IsVerbatim = false;
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
    TNameIndex KeyIndex; // key -> entry
    std::string_view KeyOf(std::size_t entry) const { return Entries[entry].Key; }
  };

  TIniFile() = default;
  void Parse(const std::string& text);
  const TSection* FindSection(const std::string& name) const;
  TSection* FindSection(const std::string& name);
  TSection& AddSection(const std::string& name);
  static const TEntry* FindEntry(const TSection& section, const std::string& key);

  std::string fileName_;
  std::vector<std::string> leadingLines_; // lines before the first section, kept as they were
  std::vector<TSection> sections_;
  TNameIndex sectionIndex_; // name -> section
  bool changed_ = false;
};

// Removes blanks and control characters (bytes up to 32, and 127) from both ends of text.
std::string StripBlanks(const std::string& text);

} // namespace orvani
