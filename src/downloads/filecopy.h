// Copying a file whole, as "Save Image" copies the page picture to where the user chose.
#pragma once

#include <string>

namespace orvani {

// Reads the whole source file and writes it to target (created or replaced). Both are program
// paths ("T:x") or paths of this system. The target is replaced atomically: after a failure an
// older file of that name is left as it was and no partial file remains. True when both steps
// succeeded; otherwise false, with the reason in *error when error is given.
bool FileCopy(const std::string& source, const std::string& target, std::string* error = nullptr);

} // namespace orvani
