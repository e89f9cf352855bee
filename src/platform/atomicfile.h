// Files that the program rewrites as a whole (settings, bookmarks, the history index, window
// geometry) are replaced atomically: a reader, or a crash half-way, sees the old file or the new
// one, never a mix.
#pragma once

#include <string>
#include <sys/types.h>

namespace orvani {

// Writes bytes to a temporary file beside path, flushes it to disk and renames it over path. The
// new file keeps the access rights of the file it replaces; a first file gets newFileMode less the
// umask. Returns 0, or the errno of the step that failed, in which case the old file is left as it
// was and no temporary file remains.
int ReplaceFileContents(const std::string& path, const std::string& bytes,
                        mode_t newFileMode = 0666);

// Writes all bytes to a file descriptor, going on after interruptions. False (errno set) when a
// write fails.
bool WriteAllBytes(int fd, const std::string& bytes);

} // namespace orvani
