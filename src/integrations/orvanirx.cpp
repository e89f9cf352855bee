// The scripting-port client.
#include "integrations/orvanirx.h"

#include "platform/os/ports.h"

namespace orvani {

namespace {

std::string Quoted(const std::string& word) {
  std::string text = "\"";
  for (const char c : word) {
    // The "*" escapes itself too, or one in the word would be taken as the start of an escape. The
    // word say "hi" becomes "say *"hi*"".
    if (c == '"' || c == '*')
      text += '*';
    text += c;
  }
  return text + "\"";
}

} // namespace

std::string RxCommandLine(const std::vector<std::string>& words) {
  if (words.size() == 1)
    return words[0];
  std::string line;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0)
      line += ' ';
    const std::string& word = words[i];
    const bool needsQuotes = word.empty() || word.find_first_of(" \t\"") != std::string::npos;
    // The first word is never quoted, so the command name stays bare: URL and "a b" give URL "a
    // b".
    line += (i > 0 && needsQuotes) ? Quoted(word) : word;
  }
  return line;
}

int OrvaniRxMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 uint32_t timeoutMs, const std::string& directory) {
  // Both a port and a command are required, so words below holds at least one entry.
  if (args.size() < 2) {
    err << "orvani-rx: usage: orvani-rx PORT COMMAND [ARGUMENT...]" << std::endl;
    return kRxFailed;
  }
  const std::string& port = args[0];
  const std::vector<std::string> words(args.begin() + 1, args.end());
  try {
    const TPortReply reply = SendPortCommand(port, RxCommandLine(words), timeoutMs, directory);
    // The result is printed whatever the return code is; a command that itself returns 20 differs
    // from a failed delivery only by the missing line on err.
    if (!reply.Result.empty())
      out << reply.Result << std::endl;
    return reply.Rc;
  } catch (const TPortError& e) { // also TPortNotFound: "Port "X" not found"
    err << "orvani-rx: " << e.what() << std::endl;
  }
  return kRxFailed;
}

} // namespace orvani
