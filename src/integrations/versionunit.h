// Version records: a program version as three numbers, read from text, written as text and
// compared with the program's own version.
#pragma once

#include <cstdint>
#include <string>

namespace orvani {

// A version: major, minor, revision; a part that is missing or not a number is -1.
struct TVerRec {
  int32_t Major = -1;
  int32_t Minor = -1;
  int32_t Revision = -1;
  bool operator==(const TVerRec&) const = default;
};

// The program's own version, from the text "0.7.3".
extern const TVerRec InternalVersion;

// Reads "major.minor.revision". Without a "." nothing is read; minor counts only when a second
// "." follows it ("1.2" gives 1, -1, -1); a part that is no decimal integer is -1 ("1.x.2" gives
// 1, -1, 2).
TVerRec GetVersionFromString(const std::string& text);

// "major.minor.revision" in decimal, negative parts with their minus sign.
std::string VerRecToStr(const TVerRec& v);

// True exactly when v is greater than InternalVersion, comparing major, then minor, then revision.
bool NeedUpate(const TVerRec& v);

} // namespace orvani
