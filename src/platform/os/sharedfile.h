// Files that several running copies of the program share in the program drawer (settings,
// bookmarks). Each rewrite reads the file as it is now, merges this copy's changes into it and
// replaces it, all under one advisory lock on a lock file beside it, so that two copies writing at
// the same moment cannot undo each other's change.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orvani {

// What reading a shared file found.
enum class TSharedFileRead {
  Read,      // Text holds the whole file
  Missing,   // there is no such file
  Unreadable // it is there but could not be read; Text is empty
};

struct TSharedFileState {
  TSharedFileRead Read = TSharedFileRead::Missing;
  std::string Text;
  int Error = 0; // the errno that made it unreadable
};

// Reads a whole file (no lock taken).
TSharedFileState ReadSharedFile(const std::string& path);

// The lock file that guards the shared files of the drawer that holds path: "Orvani.lock" there.
std::string SharedFileLockName(const std::string& path);

// Under the drawer's lock: reads path, asks merge for the bytes to write (nothing: the file is left
// as it is) and replaces the file atomically (see ReplaceFileContents). Returns 0, or the errno of
// the replacement that failed. A lock file that cannot be made (a read-only drawer) does not stop
// the update: the replacement then fails with its own reason, or another copy has no lock either.
int UpdateSharedFile(
    const std::string& path,
    const std::function<std::optional<std::string>(const TSharedFileState&)>& merge);

// A step run after the file was read and before it is replaced, with the lock held. Tests use it
// to stop one copy there while another tries to write; it is empty in the program.
void SetSharedFileReadHook(void (*hook)());

} // namespace orvani
