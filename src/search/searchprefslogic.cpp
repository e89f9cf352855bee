// The search engine editor's list and its rules.
#include "search/searchprefslogic.h"

#include "settings/inifile.h"
#include "settings/prefsunit.h"

#include <algorithm>

namespace orvani {

namespace {

// Empty pieces are kept, so the result has one piece more than the text has tabs: "a\t\tb" gives
// "a", "" and "b".
std::vector<std::string> SplitAtTabs(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = text.find('\t', start);
    if (tab == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, tab - start));
    start = tab + 1;
  }
}

} // namespace

std::string StoredEngineText(const TSearchEngineEntry& entry) {
  return entry.Name + "\t" + entry.Shortcut + "\t" + entry.UrlTemplate;
}

std::string TrimShortcut(const std::string& shortcut) {
  return StripBlanks(shortcut); // blanks and control bytes, DEL among them, as the settings strip
}

void TSearchEngineEditor::Load(int32_t count,
                               const std::function<std::string(int32_t)>& storedEntry,
                               const std::vector<TSearchEngine>& engines) {
  entries_.clear();
  current_.reset();
  if (count < 0) {
    for (const TSearchEngine& engine : engines) {
      // ParseSearchEngines leaves an engine with empty fields for a malformed entry; such
      // placeholders are not taken over.
      if (!engine.Name.empty())
        entries_.push_back({engine.Name, engine.Shortcut, engine.UrlTemplate});
    }
    return;
  }
  const int32_t read = std::min(count, MaxStoredSearchEngines);
  for (int32_t i = 0; i < read; ++i) {
    std::vector<std::string> pieces = SplitAtTabs(storedEntry(i));
    // Malformed entries are dropped here, so later ones move up: with entry 1 malformed, stored
    // entry 2 has index 1 in this list, while SearchEngines keeps it at 2.
    if (pieces.size() == 3)
      entries_.push_back({pieces[0], TrimShortcut(pieces[1]), pieces[2]});
  }
}

void TSearchEngineEditor::Load(const TGeneralPrefs& prefs,
                               const std::vector<TSearchEngine>& engines) {
  Load(
      prefs.GetSECount(), [&prefs](int32_t index) { return prefs.GetSearchEngine(index); },
      engines);
}

const TSearchEngineEntry* TSearchEngineEditor::Select(std::optional<std::size_t> index) {
  if (index && *index < entries_.size()) {
    current_ = index;
    // The pointer leads into entries_, so it must not be kept across a Load, an Apply that appends
    // or a RemoveCurrent.
    return &entries_[*index];
  }
  current_.reset();
  return nullptr;
}

std::optional<std::string> TSearchEngineEditor::Apply(const std::string& name,
                                                      const std::string& shortcut,
                                                      const std::string& urlTemplate) {
  const std::string wanted = TrimShortcut(shortcut);
  if (!wanted.empty()) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      // The edited entry is not compared with itself; otherwise applying it with its shortcut
      // unchanged would be refused.
      if (current_ && *current_ == i)
        continue;
      // Entries keep their shortcut as typed, so both sides are trimmed: " g" collides with "g".
      if (TrimShortcut(entries_[i].Shortcut) == wanted)
        return "Error: the Shortcut is already in use for " + entries_[i].Name;
    }
  }
  // A new entry joins the list only once its shortcut has passed the check.
  if (!current_) {
    entries_.emplace_back();
    current_ = entries_.size() - 1;
  }
  TSearchEngineEntry& entry = entries_[*current_];
  entry.Name = name;
  // The blank trims to nothing, so the entry still counts as having no shortcut, both in the check
  // above and in SearchBarLabel.
  entry.Shortcut = shortcut.empty() ? std::string(" ") : shortcut;
  entry.UrlTemplate = urlTemplate;
  current_.reset();
  return std::nullopt;
}

void TSearchEngineEditor::RemoveCurrent() {
  if (!current_)
    return;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*current_));
  current_.reset();
}

void TSearchEngineEditor::Save(TGeneralPrefs& prefs) const {
  // An emptied list is stored as 0, not as a negative count, so the next Load gives an empty list
  // and not the built-in engines.
  prefs.SetSECount(static_cast<int32_t>(entries_.size()));
  for (std::size_t i = 0; i < entries_.size(); ++i)
    prefs.SetSearchEngine(static_cast<int32_t>(i), StoredEngineText(entries_[i]));
}

} // namespace orvani
