// The rules of the settings window that need no widgets: the entries of its choices, how the
// number fields and the colour entries are read, which colour entry a stored count selects, when
// the colour choice may be used, how the language choice edits the language list, and what the
// program requesters ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/requesters.h"

namespace orvani {

// Entries of the choices, in the order the window shows them.
const std::vector<std::string>& NoYesEntries();      // "No", "Yes"
const std::vector<std::string>& WidthModeEntries();  // "Fit to window", "Fixed Width"
const std::vector<std::string>& HeightModeEntries(); // ..., "Fixed Height", "Full Size"
const std::vector<std::string>& FormatEntries();     // "PNG", "GIF", "JPEG", "IFF"
const std::vector<std::string>& ColorEntries();      // "2" ... "256"
// "Add Language", the twenty languages as "<name> - <code>", and "Clear Languages".
const std::vector<std::string>& LanguageEntries();

// The number a digits-only field stands for: an empty field is 0; a number too large for 32 bits
// is the largest one (the field lets only digits in, so nothing else reaches here).
int32_t FieldNumber(const std::string& text);

// The width and height fields can be edited exactly in the "Fixed ..." mode (index 1).
bool SizeFieldEnabled(int32_t modeIndex);
// The colour count can be chosen only for GIF (1) and IFF (3).
bool ColorsEnabled(int32_t formatIndex);

// The colour count to store when the colour entry `index` is chosen: the number written in the
// entry; an index outside the entries, or an entry that is no number, keeps `current`.
int32_t ColorCountOfEntry(std::size_t index, int32_t current);

// The colour entry that shows a stored count: the entry nearest to it, the earlier one on a tie
// (96 gives "64"). The search starts from the value -100, so a count that lies nearer to -100 than
// to every entry selects none (nothing).
std::optional<std::size_t> NearestColorEntry(int32_t storedCount);

// What choosing entry `index` of the language choice does.
enum class TLanguageAction { Nothing, Clear, Add };
TLanguageAction LanguageActionOf(std::size_t index);
// The language code of a language entry: the text after " - " (empty when there is none).
std::string LanguageCode(const std::string& entry);
// The language list after adding code: the list without surrounding blanks, a comma and the code;
// just the code when that leaves nothing. A code already in the list is added again.
std::string AddLanguageCode(const std::string& languages, const std::string& code);

// The drawer part of a path: what comes before its last "/", or up to and including the device
// colon when there is no "/" after it ("Work:Kinevo" gives "Work:"); empty for a bare name.
std::string DrawerPart(const std::string& path);

// The two external programs the window lets the user pick.
enum class TExternalProgram { Kinevo, Terravue };
// The file requester for an external program, opened in the drawer of its stored path (the
// current drawer when that is empty).
TFileRequest ProgramRequest(TExternalProgram program, const std::string& storedPath);
// The requester asking for the default download drawer.
TFileRequest DownloadDrawerRequest(const std::string& storedDrawer);

} // namespace orvani
