// Search URLs: the two percent-encoders, URL templates, the search bar's search and the URL field's
// shortcut resolution. Text is taken in the system code page as typed; no conversion to UTF-8 takes
// place, so under ISO-8859-1 the letter "ä" (byte E4) is sent as %E4.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "search/websearchunit.h"

namespace orvani {

// The search bar's encoder: digits and the letters A-Z, a-z stay; every other byte becomes "%" and
// two upper-case hexadecimal digits.
std::string SearchBarEncode(const std::string& terms);

// The URL field's encoder: bytes below 33 or above 126 and the characters "#%&+/:;<=>?@[\]^_`{|}~
// become "%XX"; everything else (letters, digits, ! $ ' ( ) * , - .) stays.
std::string UrlFieldEncode(const std::string& terms);

// Every "%s" of the template (case matters) replaced by the encoded terms; a template without
// "%s" gets them appended.
std::string FillSearchTemplate(const std::string& urlTemplate, const std::string& encodedTerms);

// Receives the finished search URL of a search bar; empty until the main window sets it.
extern std::function<void(const std::string& url)> OnSearchStart;

// The search of a search bar: the bar's text (an empty one too) encoded with SearchBarEncode and
// put into the bar's template.
std::string SearchBarUrl(const std::string& urlTemplate, const std::string& text);
// What the bar's "Search" button does: hands SearchBarUrl to OnSearchStart when that is set.
void StartBarSearch(const std::string& urlTemplate, const std::string& text);

// The search URL for URL-field text that is no web address. Text without ":" is searched, whole,
// with the engine at index defaultEngine (the setting "SearchEngine"). Otherwise the text before
// the first ":" is compared exactly (case matters, nothing trimmed) with each engine's shortcut in
// list order; the first match is the engine and the rest after that colon are the terms. No engine
// (no matching shortcut, an empty list, a default index outside the list): nothing, and the caller
// loads nothing. The terms are encoded with UrlFieldEncode.
std::optional<std::string> ResolveUrlFieldSearch(const std::string& text,
                                                 const std::vector<TSearchEngine>& engines,
                                                 int32_t defaultEngine);

} // namespace orvani
