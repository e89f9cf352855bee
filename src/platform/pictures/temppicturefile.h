// Embedded pictures written to temporary files for the picture loaders: "T:tmp0", and while that
// name is taken "T:tmp1", "T:tmp2", ... The About logo and the two padlocks of the
// secure-connection indicator are named this way.
#pragma once

#include <span>
#include <string>

namespace orvani {

// Writes bytes into a new file "T:tmp" + n, where n counts up from `counter` past every name that
// exists already; `counter` is left at the number used, so that a second search with the same
// counter goes on from there. The file is made exclusively (mode 0600) in the private temporary
// drawer. Returns the program path ("T:tmp3"), or "" when no file could be written (the reason
// is written to standard output, and nothing is left behind).
std::string WriteTempPictureFile(std::span<const unsigned char> bytes, int& counter);

// Deletes a file written above; "" does nothing. A file that is already gone is no error. Call it
// before the temporary drawer is removed at program end.
void DeleteTempPictureFile(const std::string& programPath);

} // namespace orvani
