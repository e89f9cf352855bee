// Small text rules of the URL field and the window title in the page load cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/websearchunit.h"

namespace orvani {

// Why URL-field text that is neither a web address nor a search (ResolveUrlFieldSearch gave
// nothing) loads nothing, as the status line says it: an address with a scheme that the check
// refuses, a prefix before ":" that is no engine's shortcut, or no default engine.
std::string UrlFieldRefusal(const std::string& text, const std::vector<TSearchEngine>& engines,
                            int32_t defaultEngine);

// The URL field after "Paste URL" with clip (not empty): clip replaces the field when its first
// four bytes, lower-cased, are "http"; otherwise clip is appended to the field.
std::string PasteIntoUrlField(const std::string& field, const std::string& clip);

// The window title for a page title as the server reported it (UTF-8): "Orvani - " and the
// title in the system code page.
std::string PageWindowTitle(const std::string& utf8Title);

// The text "Clear URL" leaves in the field, and where its cursor goes (after the scheme).
inline constexpr const char* kEmptyUrlFieldText = "https://";
inline constexpr int kEmptyUrlFieldCursor = 8;

} // namespace orvani
