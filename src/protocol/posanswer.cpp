#include "protocol/posanswer.h"

#include <vector>

#include "protocol/textutil.h"

namespace orvani {

namespace {

// Takes the number before the next "," off rest (an empty part when there is no ",", which then
// leaves rest as it is). Not a whole number: -1.
int32_t TakeNumber(std::string_view& rest) {
  size_t comma = rest.find(',');
  if (comma == std::string_view::npos) {
    return -1;
  }
  int32_t value = WholeIntOr(rest.substr(0, comma), -1);
  rest.remove_prefix(comma + 1);
  return value;
}

} // namespace

std::optional<TPosAnswer> ParsePosAnswer(std::string_view answer) {
  std::vector<std::string> lines = SplitLines(answer);
  if (lines.size() != 2 || lines[0].empty()) {
    return std::nullopt;
  }
  std::string_view rest = lines[1];
  size_t comma = rest.find(',');
  if (comma == std::string_view::npos || comma == 0) {
    return std::nullopt;
  }
  TRect rect;
  rect.Left = TakeNumber(rest);
  rect.Top = TakeNumber(rest);
  rect.Right = TakeNumber(rest);
  rect.Bottom = WholeIntOr(rest, -1);
  if (rect.Left < 0 || rect.Top < 0 || rect.Right < 0 || rect.Bottom < 0) {
    return std::nullopt;
  }
  return TPosAnswer{lines[0], rect};
}

} // namespace orvani
