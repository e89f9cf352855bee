// The small programs that stand in for the video player and the map viewer on a desktop without
// them: orvani-kinevo opens the port "KINEVO.1" and plays each "SEARCH url" with a player command,
// orvani-terravue opens "TERRAVUE.1" and shows each "goto lat lon zoom" as an OpenStreetMap
// address. Both answer "QUIT" by ending. This unit holds their rules and their port loop.
#pragma once

#include "platform/os/ports.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvani {

// An adapter's own settings file: NAME=VALUE lines, "#" starts a comment line. Only "Command" is
// read: the program to run, with its arguments; a word "%u" stands for the address, and without
// one the address is added as the last argument.
struct TAdapterSettings {
  std::string Command;
};
// Reads the file; a missing file gives empty settings. Other names are reported on standard
// output and skipped.
TAdapterSettings LoadAdapterSettings(const std::string& path);
// Where an adapter's settings are: <program drawer>/<program name>.conf.
std::string AdapterSettingsPath(const std::string& programName);

// The command words (program first, looked up along $PATH) that open address with the command
// setting; an empty setting gives the first of the fallback programs found, else nothing.
std::optional<std::vector<std::string>> OpenCommand(const std::string& setting,
                                                    const std::string& address,
                                                    const std::vector<std::string>& fallbacks);

// Players tried, in order, when no command is set; the desktop's URL opener comes last.
std::vector<std::string> DefaultPlayers();
// The desktop's URL opener.
std::vector<std::string> DefaultOpeners();

// The OpenStreetMap address for the arguments of "goto": latitude, longitude and an optional zoom,
// separated by blanks. Latitude and longitude must be decimal numbers within -90..90 and
// -180..180, the zoom a whole number from 0 to 19 (15 when not given); anything else gives
// nothing.
std::optional<std::string> OsmAddress(const std::string& gotoArguments);

// What an adapter does with one command: the address to open (or a reply for a command it
// refuses). The name of the command compares without regard to case.
struct TAdapterAction {
  std::string Address; // empty: nothing to open
  TPortReply Reply;    // the reply sent back
  bool Quit = false;   // the adapter ends after replying
};
TAdapterAction KinevoCommand(const std::string& line);
TAdapterAction TerravueCommand(const std::string& line);

// Runs an adapter: opens "<baseName>.1" (another copy already holding it makes this one end at
// once with 0), answers each command by opening its address with the settings' command (or the
// fallbacks), and returns when "QUIT" came or SIGINT/SIGTERM arrived. Progress and failures go
// to standard output as single lines. Returns the exit code.
int RunHandOffAdapter(const std::string& baseName, const std::string& settingsPath,
                      const std::function<TAdapterAction(const std::string&)>& interpret,
                      const std::vector<std::string>& fallbacks);

// An adapter program's main: reads "[--settings FILE]" (default: AdapterSettingsPath of
// programName) and runs the adapter; a wrong command line gives its usage on standard error and 2.
int HandOffAdapterMain(int argc, char** argv, const std::string& programName,
                       const std::string& baseName,
                       const std::function<TAdapterAction(const std::string&)>& interpret,
                       const std::vector<std::string>& fallbacks);

} // namespace orvani
