/*
 * Turns a menu item into a translator address, or tells the user why there is none. The checks run
 * in order: item number, page URL, then the language setting, which matters only for the last
 * item.
 */
#include "integrations/translation.h"

#include "integrations/serviceurls.h"
#include "platform/net/services.h"
#include "platform/os/requesters.h"

#include <stdexcept>

namespace orvani {

std::optional<std::string> TranslationTarget(int item, const std::string& pageUrl,
                                             const std::string& prefsLanguage) {
  static const char* const kLanguages[] = {"en", "de", "fr", "es"};
  // Keeps the index into kLanguages in range: 0 to 3 pick an entry, and 4 takes the setting
  // instead.
  if (item < 0 || item > kTranslateToPrefs)
    throw std::invalid_argument("No translation item " + std::to_string(item));
  if (pageUrl.empty()) {
    ShowMessage("No URL loaded");
    return std::nullopt;
  }
  std::string language;
  if (item == kTranslateToPrefs) {
    if (prefsLanguage.find_first_not_of(" \t") == std::string::npos) {
      ShowMessage("No Language defined in Prefs for translation\n"
                  "use languages defines like de,en,pl,fr and so on");
      return std::nullopt;
    }
    language = prefsLanguage;
  } else {
    language = kLanguages[item];
  }
  return TranslationUrl(Services().TranslatorHost, pageUrl, language);
}

} // namespace orvani
