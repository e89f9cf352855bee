// The application's scripting commands and their port.
#include "platform/os/arexxhost.h"

#include "platform/os/guiqueue.h"

#include <cctype>
#include <iostream>

namespace orvani {

namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Splits a command line into the command's name and the text of its arguments.
void SplitCommand(const std::string& line, std::string& name, std::string& rest) {
  size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
    ++start;
  size_t end = start;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t')
    ++end;
  name = line.substr(start, end - start);
  rest = line.substr(end);
}

TPortReply RunCommand(const TARexxCmd& cmd, const std::string& argText) {
  TPortReply reply;
  TRexxArgs args;
  const TRexxArgs* argsPtr = nullptr;
  if (!cmd.Template.empty()) {
    std::string error;
    if (!ParseRexxArgs(cmd.Template, argText, args, error))
      return {kRcError, cmd.Name + ": " + error};
    argsPtr = &args;
  }
  // A command without template gets no arguments; text after its name is not looked at.
  reply.Rc = cmd.Handler ? cmd.Handler(argsPtr, reply.Result) : 0;
  return reply;
}

} // namespace

void TARexxHost::SetCommands(std::vector<TARexxCmd> commands) {
  commands_ = std::move(commands);
}

TPortReply TARexxHost::Execute(const std::string& line) {
  std::string name;
  std::string argText;
  SplitCommand(line, name, argText);
  if (name.empty())
    return {kRcError, "No command"};
  try {
    for (const TARexxCmd& cmd : commands_)
      if (SameName(cmd.Name, name))
        return RunCommand(cmd, argText);

    if (SameName(name, "QUIT")) {
      const TARexxCmd quit{"QUIT", "", 0, [this](const TRexxArgs*, std::string& result) {
                             if (!OnQuit) {
                               result = "QUIT: not available";
                               return kRcFailure;
                             }
                             OnQuit();
                             return 0;
                           }};
      return RunCommand(quit, argText);
    }
    if (SameName(name, "INFO")) {
      const TARexxCmd info{"INFO", "ITEM/A", 1, [this](const TRexxArgs* args, std::string& result) {
                             const std::string& item = args->Values[0];
                             const std::pair<const char*, const std::string*> items[] = {
                                 {"TITLE", &Info.Title},
                                 {"VERSION", &Info.Version},
                                 {"AUTHOR", &Info.Author},
                                 {"COPYRIGHT", &Info.Copyright},
                                 {"DESCRIPTION", &Info.Description},
                                 {"BASE", &Info.BaseName}};
                             for (const auto& [itemName, value] : items) {
                               if (SameName(item, itemName)) {
                                 result = *value;
                                 return 0;
                               }
                             }
                             result = "INFO: unknown item " + item;
                             return kRcError;
                           }};
      return RunCommand(info, argText);
    }
  } catch (const std::exception& e) {
    std::cout << e.what() << std::endl;
    return {kRcFailure, e.what()};
  }
  return {kRcError, "Unknown command " + name};
}

TARexxHost& ApplicationARexxHost() {
  static TARexxHost host;
  return host;
}

void TARexxPort::Open(const std::string& baseName, TPortServerOptions options) {
  Close();
  TARexxHost& host = host_;
  server_ = std::make_unique<TPortServer>(
      baseName,
      [&host](const std::string& line) {
        TPortReply reply{kRcFailure, "The program does not take commands now"};
        TPortReply ran;
        if (Synchronize([&] { ran = host.Execute(line); }))
          reply = ran;
        return reply;
      },
      std::move(options));
}

void TARexxPort::Close() {
  if (server_) {
    server_->Close();
    server_.reset();
  }
}

} // namespace orvani
