// "Translate Webpage": the language of each of the five menu items and the translator address
// loaded for the current page.
#pragma once

#include <optional>
#include <string>

namespace orvani {

// Item numbers of the submenu: "to English" 0, "to German" 1, "to French" 2, "to Spanish" 3,
// "to Prefs" 4 (the translation language setting).
constexpr int kTranslateToPrefs = 4;

// The address TranslateEvent loads for the item, or nothing after the user has been told why:
// "No URL loaded" without a page URL, and for "to Prefs" a message when the setting is empty or
// blanks only. The setting is used as it was read, blanks included. The translator host comes
// from the services configuration. An item number outside 0 to 4 raises std::invalid_argument.
std::optional<std::string> TranslationTarget(int item, const std::string& pageUrl,
                                             const std::string& prefsLanguage);

} // namespace orvani
