// The answer of a position lookup: two lines, the link and its rectangle "left,top,right,bottom".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/geometry.h"

namespace orvani {

struct TPosAnswer {
  std::string Link;
  TRect LinkRect;
};

// The reported link, or nothing: only an answer of exactly two lines whose first is not empty and
// whose second holds four whole numbers of 0 or more, separated by "," (the first comma not at
// the start), reports one.
std::optional<TPosAnswer> ParsePosAnswer(std::string_view answer);

} // namespace orvani
