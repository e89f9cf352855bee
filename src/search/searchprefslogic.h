// The search engine editor without widgets: its own list of entries, the entry being edited, the
// shortcut check of "Apply", and saving the whole list into the settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "search/websearchunit.h"

namespace orvani {

class TGeneralPrefs;

struct TSearchEngineEntry {
  std::string Name;
  std::string Shortcut;
  std::string UrlTemplate;
};

// The stored form of an entry: name, tab, shortcut, tab, template.
std::string StoredEngineText(const TSearchEngineEntry& entry);

// A shortcut without its surrounding blanks and control characters (bytes up to 32, and 127).
std::string TrimShortcut(const std::string& shortcut);

class TSearchEngineEditor {
public:
  // Starts again from the settings: a negative count (no list stored yet) copies every engine of
  // `engines` (the list in use, the built-in one then) that has a name; otherwise the stored
  // entries 0 to count-1 (at most MaxStoredSearchEngines) that split into exactly three fields,
  // with the shortcut trimmed. No entry is current.
  void Load(int32_t count, const std::function<std::string(int32_t)>& storedEntry,
            const std::vector<TSearchEngine>& engines);
  // The same from the settings' "SearchEngines" section.
  void Load(const TGeneralPrefs& prefs, const std::vector<TSearchEngine>& engines);

  const std::vector<TSearchEngineEntry>& Entries() const { return entries_; }
  std::optional<std::size_t> Current() const { return current_; }

  // Makes the entry at index current; an index outside the list makes none current. Returns the
  // new current entry.
  const TSearchEngineEntry* Select(std::optional<std::size_t> index);

  // Stores the fields into the current entry, or into a new entry appended to the list when none
  // is current. A shortcut whose trimmed text is not empty and equals the trimmed shortcut of
  // another entry (exactly, case matters) is refused: the result is the message to show, and
  // nothing changes. The shortcut is kept as typed, or a single blank when it is empty. After
  // success no entry is current.
  std::optional<std::string> Apply(const std::string& name, const std::string& shortcut,
                                   const std::string& urlTemplate);

  // Removes the current entry; with none current nothing happens. No entry is current after.
  void RemoveCurrent();

  // Stores the number of entries as "Count" and each entry as "SE" + index. Keys beyond the new
  // count stay as they are. The file is not written.
  void Save(TGeneralPrefs& prefs) const;

private:
  std::vector<TSearchEngineEntry> entries_;
  std::optional<std::size_t> current_;
};

} // namespace orvani
