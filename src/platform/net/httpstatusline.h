// The status line of an HTTP answer ("HTTP/1.1 200 OK"), read from the server's raw bytes.
#pragma once

#include <string>

namespace orvani {

struct THttpStatusLine {
  int Code = 0;       // the three-digit status; 0 when the line holds none
  std::string Reason; // the reason text exactly as the server wrote it (may be empty)
};

// line without its line break. The code is the word after the first blank when it is three
// decimal digits from 100 on; the reason is everything after the blank that follows it.
THttpStatusLine ParseHttpStatusLine(const std::string& line);

} // namespace orvani
