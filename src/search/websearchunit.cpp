// The search engine list and its stored form.
#include "search/websearchunit.h"

#include <string_view>

#include "platform/net/services.h"
#include "search/searchprefslogic.h"
#include "settings/prefsunit.h"

namespace orvani {

// InitSearchEngines replaces the whole list, so pointers to its elements must not be kept across a
// rebuild of the search window.
std::vector<TSearchEngine> SearchEngines;

namespace {

// The scheme is added here, so host must come without one. The result has exactly two tabs as long
// as no argument contains a tab.
std::string StoredEntry(std::string_view name, std::string_view shortcut, std::string_view host,
                        std::string_view pathAndQuery) {
  std::string entry;
  entry.append(name).append("\t").append(shortcut).append("\t");
  entry.append("https://").append(host).append(pathAndQuery);
  return entry;
}

// A tab inside a name or template yields a fourth piece, which makes ParseSearchEngines treat the
// whole entry as malformed.
std::vector<std::string> SplitAtTabs(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = text.find('\t', start);
    if (tab == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, tab - start));
    start = tab + 1;
  }
}

} // namespace

std::vector<std::string> SETemplates() {
  // The hosts are configuration; scheme, path and query of each template are fixed.
  const TServices services = Services();
  return {
      StoredEntry("Google", "g", services.GoogleSearchHost, "/search?q=%s"),
      StoredEntry("Aminet", "a", services.AminetHost, "/search?query=%s"),
      StoredEntry("DuckDuckGo", "d", services.DuckDuckGoHost, "/?q=%s"),
      StoredEntry("Wikipedia", "w", services.WikipediaHost, "/wiki/%s"),
  };
}

std::string SearchBarLabel(const std::string& name, const std::string& storedShortcut) {
  std::string label = name;
  // The trimmed shortcut only decides whether the addition appears: "Google" with "g" gives Google
  // Shortcut: "g:", while a stored single blank gives the name alone.
  if (!TrimShortcut(storedShortcut).empty())
    label.append(" Shortcut: \"").append(storedShortcut).append(":\"");
  return label;
}

TSearchEngineList ParseSearchEngines(const std::vector<std::string>& storedEntries) {
  TSearchEngineList list;
  list.Engines.reserve(storedEntries.size());
  for (const std::string& stored : storedEntries) {
    std::vector<std::string> pieces = SplitAtTabs(stored);
    if (pieces.size() != 3) {
      list.Engines.push_back(TSearchEngine{});
      continue;
    }
    TSearchEngine engine{pieces[0], TrimShortcut(pieces[1]), pieces[2]};
    // Has to run before the engine is appended, since the list's size is then the index the engine
    // is about to get. With entry 1 of three malformed, the bars carry the indices 0 and 2.
    list.Bars.push_back(
        TSearchBarInfo{list.Engines.size(), SearchBarLabel(pieces[0], pieces[1]), pieces[2]});
    list.Engines.push_back(std::move(engine));
  }
  return list;
}

TSearchEngineList ReadSearchEngines(int32_t count,
                                    const std::function<std::string(int32_t)>& storedEntry) {
  // The built-in engines take the same path through the parser as stored ones, so they get their
  // bars and labels by the same rules.
  if (count < 0)
    return ParseSearchEngines(SETemplates());
  if (count > MaxStoredSearchEngines)
    count = MaxStoredSearchEngines;
  std::vector<std::string> stored;
  // Here count lies between 0 and MaxStoredSearchEngines, so the cast can't turn a negative number
  // into a huge size.
  stored.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    stored.push_back(storedEntry(i));
  return ParseSearchEngines(stored);
}

std::vector<TSearchBarInfo>
InitSearchEngines(int32_t count, const std::function<std::string(int32_t)>& storedEntry) {
  TSearchEngineList list = ReadSearchEngines(count, storedEntry);
  // The engines go to the global list and the bars to the caller; the bars hold copies of their
  // texts and refer to their engine by index only.
  SearchEngines = std::move(list.Engines);
  return std::move(list.Bars);
}

std::vector<TSearchBarInfo> InitSearchEngines(const TGeneralPrefs& prefs) {
  return InitSearchEngines(prefs.GetSECount(),
                           [&prefs](int32_t index) { return prefs.GetSearchEngine(index); });
}

} // namespace orvani
