// The scripting-port client behind the orvani-rx tool: sends one command to a named port, as the
// platform's "rx" would, and reports the reply.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace orvani {

// Exit code when the command could not be delivered (no such port, no reply, bad usage).
constexpr int kRxFailed = 20;

// The command line sent for the words after the port name: a single word goes as it stands (it
// may be a whole command line); several words are joined by blanks, and every word after the
// first that is empty or holds a blank, tab or double quote is put in quotes with "*" escapes, so
// that it reaches the command as one argument.
std::string RxCommandLine(const std::vector<std::string>& words);

// Runs the client: args are the words after the program name ("ORVANI.1", "URL", "http://x").
// Prints the result (when not empty) as one line on out and returns the command's return code;
// on failure prints one line beginning with "orvani-rx: " on err and returns kRxFailed.
// directory is the port directory ("" for the normal one).
int OrvaniRxMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 uint32_t timeoutMs = 30000, const std::string& directory = "");

} // namespace orvani
