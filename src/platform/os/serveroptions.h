// What the command lines of the servers (orvani-render, orvani-distributor) share: options given
// as "--name value" or "--name=value", whole numbers in a range, secrets read from the first line
// of a file or from the environment, and serving until SIGINT or SIGTERM.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

namespace orvani {

// The option at arguments[i] as name and value; "--name=value" is one argument, "--name value"
// two (i is then moved onto the value). False when a value is missing after the last argument.
bool TakeNameAndValue(const std::vector<std::string>& arguments, size_t& i, std::string& name,
                      std::string& value);

// A whole number of text within min and max, into out; false (out untouched) otherwise.
bool ReadNumberOption(const std::string& text, int min, int max, int& out);

// The first line of a file, without its line break; "" when it cannot be read.
std::string FirstLineOf(const std::string& path);

// The value of an environment variable; "" when it is not set.
std::string EnvironmentValue(const char* name);

// Blocks SIGINT and SIGTERM in the calling thread and every thread started from it afterwards,
// so that WaitForStopSignal takes them; returns the set.
sigset_t BlockStopSignals();
// Waits until one of the signals of stop arrives; returns its number.
int WaitForStopSignal(const sigset_t& stop);

} // namespace orvani
