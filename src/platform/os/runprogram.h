// Starting other programs: in the background with their output discarded (as "C:Run >nil:" does),
// or in the foreground, waiting until they end. Programs are started by path with an argument
// list, never through a shell, so no text of a URL, a setting or a file name is ever read as
// shell syntax.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace orvani {

// A program could not be started. what() names the program and the reason.
class TRunError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Starts path with the arguments (after the program name) in the background and returns at once.
// The program gets /dev/null as standard input, output and error, runs in a session of its own
// (so it outlives this program and takes no signals meant for it) and is never waited for; no
// zombie is left behind. Raises TRunError when the program cannot be started (no such file, not
// executable).
void RunDetached(const std::string& path, const std::vector<std::string>& arguments);

// Starts path with the arguments, standard input /dev/null and the other two shared with this
// program, and waits until it ends. Returns its exit code (128 + signal number when a signal ended
// it). Raises TRunError when the program cannot be started.
int RunAndWait(const std::string& path, const std::vector<std::string>& arguments);

// Finds a program by name along $PATH, as a shell would: a name holding "/" is taken as a path.
// Returns the full path of the first executable file found, or "" when there is none.
std::string FindProgram(const std::string& name);

// Splits a command setting into words at blanks and tabs; double quotes group words that hold
// blanks ("my player" --fs gives {my player, --fs}). No other shell syntax is read.
std::vector<std::string> SplitCommandWords(const std::string& command);

} // namespace orvani
