// Where the program's files live: the program drawer (settings, bookmarks, history, error logs,
// tool types), the private temporary drawer that stands for "T:", and the download drawer that
// the stored text "RAM:" stands for.
#pragma once

#include <string>

namespace orvani {

// The program drawer: $ORVANI_HOME when set, else $XDG_CONFIG_HOME/orvani, else ~/.config/orvani.
// Created when it is missing; a drawer that cannot be made is reported as one line on standard
// output, and the files written there fail with their own errors.
std::string ProgramDrawer();

// Name of the program file ("Orvani"); the settings file is ProgramDrawer()/<name>.ini.
std::string ProgramName();

// The temporary drawer for this run (mode 0700 under $TMPDIR, else /tmp), made on first use and
// removed with everything in it by RemoveTempDrawer at program end; the next use after that makes
// a new one. Throws std::system_error when it cannot be made.
std::string TempDrawer();
void RemoveTempDrawer();

// The user's download directory: $XDG_DOWNLOAD_DIR, else XDG_DOWNLOAD_DIR of user-dirs.dirs in
// the XDG config drawer, else ~/Downloads. It is not created here.
std::string DownloadDrawer();

// Turns a program path into a path of this system: "T:x" into TempDrawer()/x, "RAM:x" into
// DownloadDrawer()/x, "PROGDIR:x" into ProgramDrawer()/x (the device names compare without regard
// to case); any other text is returned unchanged.
std::string ResolvePath(const std::string& path);

// True when a file, a directory or a link of that (resolved) name exists.
bool PathExists(const std::string& path);

// Lowest free name prefix + number + suffix in T:, counting from 0 with at least `digits` digits
// (leading zeros): FreeTempName("Img", 5, ".tmp") is "T:Img00000.tmp" while that name is free.
// Returns the program path ("T:..."); ResolvePath gives the real one.
std::string FreeTempName(const std::string& prefix, int digits, const std::string& suffix);

// As FreeTempName, but the file is made there at once, empty, exclusively (it fails on any name
// that exists, a symbolic link included, and the next number is tried), so that two threads
// counting at the same moment never share a name. Returns the program path of the new file.
// Throws std::system_error when the drawer cannot take a file.
std::string CreateFreeTempFile(const std::string& prefix, int digits, const std::string& suffix);

} // namespace orvani
