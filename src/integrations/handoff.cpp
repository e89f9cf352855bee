/*
 * Hands a page's URL or map position to another program through that program's named port. Both
 * SendUrlTo functions describe their target as a THandOffProgram, let ReachProgram find its port
 * or start it and wait, and send one command only if that succeeds. ProgramReachable answers the
 * cheaper question beforehand and starts nothing. THandOffOptions can replace the clock, the
 * pause, the time limit and the port directory.
 */
#include "integrations/handoff.h"

#include "integrations/mapposition.h"
#include "platform/net/services.h"
#include "platform/os/drawers.h"
#include "platform/os/ports.h"
#include "platform/os/requesters.h"
#include "platform/os/runprogram.h"
#include "platform/os/threads.h"

#include <iostream>

namespace orvani {

namespace {

// Four ticks of 1/50 s.
constexpr uint32_t kPortLookPauseMs = 80;

} // namespace

THandOffProgram KinevoProgram(const std::string& path) {
  return {"KINEVO.1", path, 10000, "Unable to find Kinevo"};
}

THandOffProgram TerravueProgram(const std::string& path) {
  return {"TERRAVUE.1", path, 30000, "Unable to find Terravue"};
}

bool ProgramReachable(const THandOffProgram& program, const THandOffOptions& options) {
  // A set path is enough here, whether or not the file exists. ReachProgram checks that later, so
  // it can still return false after a true from here.
  if (!program.Path.empty())
    return true;
  try {
    return PortExists(program.PortName, options.PortDirectory);
  } catch (const TPortError& error) {
    // Without a usable port directory no port can be open.
    std::cout << error.what() << std::endl;
    return false;
  }
}

bool ReachProgram(const THandOffProgram& program, const THandOffOptions& options) {
  // A port that is already open means the program runs, and no second copy is started.
  if (PortExists(program.PortName, options.PortDirectory))
    return true;
  if (program.Path.empty())
    return false;
  const std::string path = ResolvePath(program.Path);
  if (!PathExists(path))
    return false;
  try {
    RunDetached(path, {});
  } catch (const TRunError& e) {
    std::cout << e.what() << std::endl;
    ShowMessage(program.TimeoutMessage);
    return false;
  }
  const auto ticks = options.Ticks ? options.Ticks : GetTickCount;
  const auto pause = options.Pause ? options.Pause : SleepMs;
  // 0 stands for "not set" and selects the program's own limit, 10000 ms for Kinevo and 30000 ms
  // for Terravue.
  const uint32_t limit = options.StartLimitMs != 0 ? options.StartLimitMs : program.StartLimitMs;
  const uint32_t start = ticks();
  // The launched program opens its port some time after RunDetached returns, so the port is
  // polled.
  while (!PortExists(program.PortName, options.PortDirectory)) {
    pause(kPortLookPauseMs);
    const int64_t elapsed = TickDiff(start, ticks());
    // With a limit of 10000 and pauses of exactly 80 ms, 125 pauses give 10000, which is not over
    // the limit; the 126th gives 10080 and ends the wait. A negative difference ends it too, so a
    // clock that jumps back cannot prolong it.
    if (elapsed > limit || elapsed < 0) {
      ShowMessage(program.TimeoutMessage);
      return false;
    }
  }
  return true;
}

bool SendHandOffCommand(const std::string& portName, const std::string& command,
                        const THandOffOptions& options) {
  try {
    const TPortReply reply =
        SendPortCommand(portName, command, options.ReplyTimeoutMs, options.PortDirectory);
    // The program's answer changes nothing here; a refusal is still worth a diagnostic line,
    // since a program started in the background has no output of its own to show.
    if (reply.Rc != 0)
      std::cout << portName << " answered " << FormatReplyLine(reply) << std::endl;
    // True means that a reply arrived, even one with a nonzero Rc.
    return true;
  } catch (const TPortError& e) {
    std::cout << "Hand-off to " << portName << " failed: " << e.what() << std::endl;
    return false;
  }
}

void SendUrlToKinevo(const std::string& pageUrl, const std::string& kinevoPath,
                     const THandOffOptions& options) {
  const THandOffProgram program = KinevoProgram(kinevoPath);
  if (ReachProgram(program, options))
    SendHandOffCommand(program.PortName, "SEARCH " + pageUrl, options);
}

void SendUrlToMUITerravue(const std::string& pageUrl, const std::string& terravuePath,
                          const THandOffOptions& options) {
  // Worked out before the program is looked for, so a page without a position never starts the
  // viewer.
  const std::optional<TMapPosition> position = MapPositionOf(pageUrl, Services());
  if (!position)
    return;
  const THandOffProgram program = TerravueProgram(terravuePath);
  if (ReachProgram(program, options))
    SendHandOffCommand(program.PortName, MapGotoCommand(*position), options);
}

} // namespace orvani
