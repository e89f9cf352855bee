// The search engine list: engines read from the settings, or the built-in four, and the search
// bars the search window shows for them. Toolkit-free; the window draws what this unit lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvani {

class TGeneralPrefs;

struct TSearchEngine {
  std::string Name;
  std::string Shortcut;    // selects the engine as "shortcut:" in the URL field; may be empty
  std::string UrlTemplate; // every "%s" stands for the encoded terms; none: terms are appended
};

// The list the URL field, the search window, the settings window and the editor start from.
// Indices count from 0; the setting "SearchEngine" is an index into it. An entry whose stored text
// has the wrong form is kept with three empty fields, so that indices match the stored order.
extern std::vector<TSearchEngine> SearchEngines;

// The built-in engines (Google, Aminet, DuckDuckGo, Wikipedia with the shortcuts g, a, d, w), each
// in the stored form: name, tab, shortcut, tab, URL template. Used while the settings hold no list.
// Their hosts come from the services configuration (platform/services.h).
std::vector<std::string> SETemplates();

// One search bar of the search window: the engine at Index of the list, its label and template.
struct TSearchBarInfo {
  std::size_t Index = 0;
  std::string Label;
  std::string UrlTemplate;
};

// The engines and search bars made from a list of stored entries.
struct TSearchEngineList {
  std::vector<TSearchEngine> Engines;
  std::vector<TSearchBarInfo> Bars; // one per well-formed entry, in list order
};

// The label of a search bar: the name, and when the trimmed shortcut is not empty,
// ` Shortcut: "<shortcut>:"` with the shortcut as stored (untrimmed).
std::string SearchBarLabel(const std::string& name, const std::string& storedShortcut);

// Splits stored entries at every tab. Exactly three pieces give an engine (the shortcut stripped
// of surrounding blanks and control characters) and a search bar; any other number an empty engine
// and no bar.
TSearchEngineList ParseSearchEngines(const std::vector<std::string>& storedEntries);

// At most this many stored entries are read, whatever "Count" says: a damaged settings file must
// not make the program build billions of empty entries.
constexpr int32_t MaxStoredSearchEngines = 1000;

// Reads the engine list as the settings hold it: a negative count means no list was ever stored and
// gives the built-in engines; otherwise entries 0 to count-1 (read through storedEntry, the value
// of "SE" + index) are parsed, so a count of 0 gives an empty list.
TSearchEngineList ReadSearchEngines(int32_t count,
                                    const std::function<std::string(int32_t)>& storedEntry);

// Sets SearchEngines from the settings as ReadSearchEngines does and returns the search bars for
// the window being built.
std::vector<TSearchBarInfo>
InitSearchEngines(int32_t count, const std::function<std::string(int32_t)>& storedEntry);
// The same with "Count" and the "SE" entries of the settings' "SearchEngines" section.
std::vector<TSearchBarInfo> InitSearchEngines(const TGeneralPrefs& prefs);

} // namespace orvani
