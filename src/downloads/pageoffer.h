// Toolkit-free rules for turning something a page offers into a local file name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvani {

// Cleans a suggested file name: a blank becomes "_"; ".", "_", digits and ASCII
// letters are kept; every other byte (punctuation, control characters, all bytes
// above 127) is dropped. An empty result becomes "NewFile".
std::string MakeFileName(std::string_view s);

// Starting name offered when a link is downloaded: the cleaned last path component
// (after the last "/", "\\" or ":"); a name over 25 characters keeps its first 25
// characters followed by its extension (from the last "." when not at its start).
std::string LinkStartingName(std::string_view link);

// Whether a path chosen in a file requester names a file: not empty and not ending in a drawer
// separator ("/" or ":").
bool HasFileNamePart(std::string_view path);

// The first maxBytes bytes of a UTF-8 text, shortened further so that no character is cut in
// two (a starting name shown in a requester must stay readable).
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

} // namespace orvani
