// Asking the user where a download is saved: the save requester in a drawer with a starting name,
// and the check that the answer names a file.
#pragma once

#include <optional>
#include <string>

namespace orvani {

// The path the user chose to save a download as, starting in drawer with startingName; nothing
// when the requester was cancelled, or when the answer names no file ("No filename given" is
// shown then).
std::optional<std::string> RequestSaveTarget(const std::string& drawer,
                                             const std::string& startingName);

} // namespace orvani
