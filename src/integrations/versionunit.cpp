/*
 * Parses, prints and compares three-part versions. Parts that cannot be read stay or become -1,
 * which sorts below every real number, so an incomplete version never raises an error.
 */
#include "integrations/versionunit.h"

#include <charconv>
#include <tuple>

namespace orvani {

namespace {

// The whole text as a decimal 32-bit integer (an optional leading minus), else -1.
int32_t DecimalOrMinusOne(const std::string& text) {
  int32_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  // Parsing must use up the whole text: "12a" stops early and "3000000000" overflows, so both give
  // -1.
  if (ec != std::errc() || end != last || text.empty())
    return -1;
  return value;
}

} // namespace

const TVerRec InternalVersion = GetVersionFromString("0.7.3");

TVerRec GetVersionFromString(const std::string& text) {
  TVerRec v;
  const size_t firstDot = text.find('.');
  if (firstDot == std::string::npos)
    return v;
  v.Major = DecimalOrMinusOne(text.substr(0, firstDot));
  const std::string rest = text.substr(firstDot + 1);
  const size_t secondDot = rest.find('.');
  if (secondDot == std::string::npos)
    return v;
  v.Minor = DecimalOrMinusOne(rest.substr(0, secondDot));
  v.Revision = DecimalOrMinusOne(rest.substr(secondDot + 1));
  return v;
}

std::string VerRecToStr(const TVerRec& v) {
  return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Revision);
}

bool NeedUpate(const TVerRec& v) {
  // Compares numbers, not text: 0.10.0 is newer than 0.7.3, while "0.8" reads as 0, -1, -1 and is
  // not.
  return std::tie(v.Major, v.Minor, v.Revision) >
         std::tie(InternalVersion.Major, InternalVersion.Minor, InternalVersion.Revision);
}

} // namespace orvani
