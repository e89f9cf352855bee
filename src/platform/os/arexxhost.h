// The application's scripting port: the table of commands it answers, the toolkit's own standard
// commands, and the port that carries them. Commands run in the GUI thread; the port hands each
// command line over through the GUI call queue.
#pragma once

#include "platform/os/ports.h"
#include "platform/os/rexxargs.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvani {

// A command handler: gets the parsed arguments (null for a command without template), may set
// the result text, returns the return code.
using TARexxHandler = std::function<int(const TRexxArgs* args, std::string& result)>;

// One entry of a command table.
struct TARexxCmd {
  std::string Name;     // compared without regard to case
  std::string Template; // "" = the command takes no arguments
  int ArgCount = 0;     // number of template items
  TARexxHandler Handler;
};

// Facts of the application that the standard command "INFO" tells.
struct TApplicationInfo {
  std::string Title;
  std::string Version;
  std::string Author;
  std::string Copyright;
  std::string Description;
  std::string BaseName;
};

// Interprets command lines against the program's command table and the standard commands
// "QUIT" (asks the application to end) and "INFO ITEM/A" (TITLE, VERSION, AUTHOR, COPYRIGHT,
// DESCRIPTION or BASE). The program's commands come first. All members are used in the GUI
// thread only.
class TARexxHost {
public:
  // Replaces the program's command table.
  void SetCommands(std::vector<TARexxCmd> commands);
  void ClearCommands() { commands_.clear(); }
  const std::vector<TARexxCmd>& Commands() const { return commands_; }

  TApplicationInfo Info;
  // Called for "QUIT"; without it "QUIT" fails.
  std::function<void()> OnQuit;

  // Runs one command line: the first word names the command, the rest are its arguments. An
  // empty line, an unknown command or arguments that do not fit the template give kRcError and a
  // message; a handler's error gives kRcFailure with its message, which also goes to standard
  // output as for any failed window action.
  TPortReply Execute(const std::string& line);

private:
  std::vector<TARexxCmd> commands_;
};

// The host of this program's application object.
TARexxHost& ApplicationARexxHost();

// The port of a host: opened under a base name ("ORVANI" gives "ORVANI.1", or the next free
// number), it serves in its own thread and runs each command line in the GUI thread through
// Synchronize. When the GUI loop has ended, commands are answered with kRcFailure.
class TARexxPort {
public:
  explicit TARexxPort(TARexxHost& host) : host_(host) {}
  ~TARexxPort() { Close(); }
  TARexxPort(const TARexxPort&) = delete;
  TARexxPort& operator=(const TARexxPort&) = delete;

  // Raises TPortError when no port can be opened.
  void Open(const std::string& baseName, TPortServerOptions options = {});
  void Close();
  bool IsOpen() const { return server_ != nullptr; }
  // "" while closed.
  std::string Name() const { return server_ ? server_->Name() : std::string(); }

private:
  TARexxHost& host_;
  std::unique_ptr<TPortServer> server_;
};

} // namespace orvani
