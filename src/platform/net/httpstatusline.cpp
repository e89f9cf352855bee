#include "platform/net/httpstatusline.h"

#include <cctype>

namespace orvani {

THttpStatusLine ParseHttpStatusLine(const std::string& line) {
  THttpStatusLine status;
  const size_t space = line.find(' ');
  if (space == std::string::npos) {
    return status;
  }
  const size_t codeEnd = line.find(' ', space + 1);
  const std::string code = line.substr(space + 1, codeEnd - space - 1);
  if (code.size() != 3 || code[0] < '1' || code[0] > '9' ||
      !std::isdigit(static_cast<unsigned char>(code[1])) ||
      !std::isdigit(static_cast<unsigned char>(code[2]))) {
    return status;
  }
  status.Code = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  if (codeEnd != std::string::npos) {
    status.Reason = line.substr(codeEnd + 1);
  }
  return status;
}

} // namespace orvani
