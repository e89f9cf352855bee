// The parts of the port layer that do not depend on the transport: port names and reply lines.
#include "platform/os/ports.h"

#include <cstdlib>

namespace orvani {

bool ValidPortName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name == "." || name == "..")
    return false;
  for (const char c : name) {
    // Spelled-out ASCII ranges keep the answer independent of the locale.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok)
      return false;
  }
  return true;
}

std::string FormatReplyLine(const TPortReply& reply) {
  std::string line = std::to_string(reply.Rc);
  if (!reply.Result.empty()) {
    line += ' ';
    for (const char c : reply.Result)
      line += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return line;
}

// reply is written only after every check has passed, so on false it keeps its earlier content.
bool ParseReplyLine(const std::string& line, TPortReply& reply) {
  size_t pos = 0;
  if (pos < line.size() && line[pos] == '-')
    ++pos;
  const size_t digitsStart = pos;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
    ++pos;
  // A lone "-" has no digits and fails here. At most nine digits keep the number within int for
  // atoi: 999999999 passes, 1000000000 does not.
  if (pos == digitsStart || pos - digitsStart > 9)
    return false;
  if (pos < line.size() && line[pos] != ' ')
    return false;
  reply.Rc = std::atoi(line.substr(0, pos).c_str());
  // Only the one separating blank is dropped; "5" and "5 " both give an empty result.
  reply.Result = pos < line.size() ? line.substr(pos + 1) : std::string();
  return true;
}

} // namespace orvani
