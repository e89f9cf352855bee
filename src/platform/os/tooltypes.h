// The program's "icon": its tool types. On this system they are the lines of the text file
// <ProgramName>.tooltypes in the program drawer, one NAME=VALUE per line, and command-line
// arguments of the form NAME=VALUE, which override lines of the same name. As an icon's tool-type
// list is searched from its start, the first entry of a name wins: arguments come first in the
// list, and of two lines (or two arguments) of one name the earlier counts.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvani {

// Remembers the command line of the program (called once by main).
void SetProgramArguments(int argc, const char* const* argv);
// The arguments after the program name, as given.
const std::vector<std::string>& ProgramArguments();

struct TDiskObject {
  std::vector<std::string> ToolTypes; // "NAME=VALUE" entries: arguments first, then file lines
};

// The program's icon: null when there is neither a tool-types file nor a NAME=VALUE argument.
// File lines are taken as they stand, without a trailing CR; blank lines are skipped. An argument
// counts as a tool type when it holds "=" and the text before it is a plain name (letters, digits
// and "_", not beginning with a digit), so "http://host/?a=b" does not.
std::unique_ptr<TDiskObject> GetDiskObject();

// True for an argument that GetDiskObject takes as a tool type (the rule above); such an argument
// is never a URL to load.
bool IsToolTypeArgument(const std::string& argument);

// The value after "=" of the tool type `name` (names compare without regard to case; of several
// entries with one name the first wins, as FindToolType of an icon finds it, so arguments
// override the file), or nothing. An entry without "=" is a name alone and gives an empty value.
std::optional<std::string> FindToolType(const std::vector<std::string>& toolTypes,
                                        const std::string& name);

} // namespace orvani
