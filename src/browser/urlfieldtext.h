// Small text rules of the URL field and the window title in the page load cycle.
#pragma once

#include <string>

namespace orvani {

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
