// TIniFile: the program's INI text store. It reads a file once, keeps every line in memory in the
// order met, answers reads from memory and writes the file only on UpdateFile (cached updates),
// merging what this copy changed into the file as another copy may have left it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings/nameindex.h"

namespace orvani {

struct TSharedFileState;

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
  // the end of the first block of its section, a new section to the end of the file. Line breaks
  // inside key or value are written as blanks, so that one entry always stays one line of the
  // file.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

  // The whole store as file text, in the order of the file read: each section header as it was
  // read ("[Name]" for a section this store added) followed by its lines, a blank line before
  // every header but a first one, every line ended by "\n". A header that names a section met
  // before starts a block of its own in its place; its keys are read as the section's, after
  // those of the earlier blocks. Lines that are no entry (comments, text without "=", keys before
  // the first section, a second entry of a key, which is never read) come back where they were,
  // stripped of surrounding blanks; entries come back as "key=value".
  std::string ToText() const;

  // The work reading the text took: bytes looked at and index slots probed. It grows with the
  // size of the text however damaged it is; tests compare it across sizes.
  std::size_t ReadWork() const { return readWork_; }

  // True when a WriteString since reading or since the last successful UpdateFile changed what
  // the file would hold.
  bool Changed() const { return !pending_.empty(); }

  // Writes this store's changes since it was read or last written: under the drawer's lock (see
  // UpdateSharedFile) the file is read as it is now, every key this store changed is set in it to
  // this store's value, and the result replaces the file atomically (a temporary file beside it,
  // synced and renamed over it), so the old file stays whole when anything fails. Keys another
  // copy of the program changed meanwhile are kept, and this store takes them over. Without a
  // change, or when the file already holds the result, the file is left alone; a missing or
  // unreadable file is replaced by this store's whole text, changed or not. Raises TIniFileError
  // naming the file and the system's reason.
  void UpdateFile();

private:
  struct TEntry {
    std::string Key; // for a line that is no entry: the whole line
    std::string Value;
    bool IsVerbatim = false;
    std::size_t Block = 0; // the header block the line stands in
    bool Pending = false;  // changed by WriteString since the last UpdateFile
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries; // of all its blocks, in the order read
    TNameIndex KeyIndex;         // key -> entry
    std::size_t FirstBlock = 0;
    std::string_view KeyOf(std::size_t entry) const { return Entries[entry].Key; }
  };
  // One header line of the file and the section it names.
  struct TBlock {
    std::string Header; // the line as read; empty for a section this store added
    std::size_t Section = 0;
  };

  TIniFile() = default;
  void Parse(const std::string& text);
  const TSection* FindSection(const std::string& name) const;
  TSection* FindSection(const std::string& name);
  TSection& AddSection(const std::string& name);
  static const TEntry* FindEntry(const TSection& section, const std::string& key);
  // Stores value under key; true when that changed what the file would hold.
  bool StoreValue(const std::string& section, const std::string& key, const std::string& value);
  // The text to write over a file in the state given, or nothing to leave it alone; merged
  // receives the store that text is made of.
  std::optional<std::string> MergedText(const TSharedFileState& file,
                                        std::optional<TIniFile>& merged) const;

  std::string fileName_;
  std::vector<std::string> leadingLines_; // lines before the first section, kept as they were
  std::vector<TSection> sections_;
  std::vector<TBlock> blocks_;
  TNameIndex sectionIndex_; // name -> section
  // The entries WriteString changed, as (section, entry) numbers, in the order first changed.
  std::vector<std::pair<std::size_t, std::size_t>> pending_;
  std::size_t readWork_ = 0;
};

// Removes blanks and control characters (bytes up to 32, and 127) from both ends of text.
std::string StripBlanks(const std::string& text);

} // namespace orvani
