// Handing a page to an outside program over its scripting port: the video player's port
// "KINEVO.1" gets "SEARCH " + page URL, the map viewer's port "TERRAVUE.1" gets "goto lat lon
// zoom". A program whose port is not open is started by its path setting and waited for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvani {

// One program the browser hands pages to.
struct THandOffProgram {
  std::string PortName;       // its scripting port
  std::string Path;           // the path setting; empty: not set
  uint32_t StartLimitMs = 0;  // how long a started program may take to open its port
  std::string TimeoutMessage; // shown when the port does not appear in time
};

// The video player (settings "Pathes"/"Kinevo"): "KINEVO.1", 10 s, "Unable to find Kinevo".
THandOffProgram KinevoProgram(const std::string& path);
// The map viewer (settings "Pathes"/"Terravue"): "TERRAVUE.1", 30 s, "Unable to find Terravue".
THandOffProgram TerravueProgram(const std::string& path);

// How a hand-off reaches its program; the defaults are the program's own, tests set their own.
struct THandOffOptions {
  std::string PortDirectory; // "": the normal port directory
  // Replaces the program's start-up limit when not 0 (tests use a short one).
  uint32_t StartLimitMs = 0;
  // How long the program's reply to the command is waited for.
  uint32_t ReplyTimeoutMs = 30000;
  // The pause between two looks for the port of a program that is starting (4 ticks, 80 ms),
  // and the millisecond counter the limit is measured with.
  std::function<void(uint32_t ms)> Pause;
  std::function<uint32_t()> Ticks;
};

// True when the program can be handed a page: its port is open, or a path is set for it. A port
// directory that cannot be used is reported on standard output and counts as no open port.
bool ProgramReachable(const THandOffProgram& program, const THandOffOptions& options = {});

// Makes sure the program's port is open. An open port is used at once. Otherwise, with no path
// set or no file at the path, nothing happens (false, nothing shown). Else the program is started
// by its path, without a shell and with its output discarded, and its port looked for every
// 80 ms; when the limit passes first (or the counter runs backwards), or the program cannot be
// started at all, the program's time-out message is shown and the result is false.
bool ReachProgram(const THandOffProgram& program, const THandOffOptions& options = {});

// Sends one command to the port and waits for the reply, whose code changes nothing: a failure,
// and a reply with a code other than 0, are written as one line on standard output; the user is
// not told. True when a reply came.
bool SendHandOffCommand(const std::string& portName, const std::string& command,
                        const THandOffOptions& options = {});

// Reaches the video player and sends it "SEARCH " + the page URL (not quoted).
void SendUrlToKinevo(const std::string& pageUrl, const std::string& kinevoPath,
                     const THandOffOptions& options = {});

// Takes the map position from the page URL (MapPositionOf) and, when it has one, reaches the map
// viewer and sends it the "goto" command. A URL without a position does nothing.
void SendUrlToMUITerravue(const std::string& pageUrl, const std::string& terravuePath,
                          const THandOffOptions& options = {});

} // namespace orvani
