// Toolkit-free rules for turning something a page offers into a local file name.
#pragma once

#include <string>
#include <string_view>

namespace orvani {

// Cleans a suggested file name: a blank becomes "_"; ".", "_", digits and ASCII
// letters are kept; every other byte (punctuation, control characters, all bytes
// above 127) is dropped. An empty result becomes "NewFile".
std::string MakeFileName(std::string_view s);

}  // namespace orvani
