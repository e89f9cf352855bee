// Reading the status line of an HTTP answer.
#include "platform/net/httpstatusline.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(HttpStatusLine, CodeAndReasonAsWritten) {
  struct Case {
    const char* line;
    int code;
    const char* reason;
  };
  // The reason keeps its bytes after the one separating space, so "Not  Found " holds both inner
  // spaces and the trailing one. A refused code also drops its reason: the overflowing number
  // gives 0 and "", not "Big", and "020" is not read as 20.
  const Case cases[] = {
      {"HTTP/1.1 200 OK", 200, "OK"},
      {"HTTP/1.1 404 Not  Found ", 404, "Not  Found "},
      {"HTTP/1.0 204", 204, ""},
      {"HTTP/1.1 200 ", 200, ""},
      {"HTTP/1.1 99999999999999999999 Big", 0, ""},
      {"HTTP/1.1 -20 Minus", 0, ""},
      {"HTTP/1.1 2x0 Odd", 0, ""},
      {"H 020 OK", 0, ""},
      {"HTTP/1.1", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    THttpStatusLine status = ParseHttpStatusLine(c.line);
    EXPECT_EQ(status.Code, c.code) << c.line;
    EXPECT_EQ(status.Reason, c.reason) << c.line;
  }
}

} // namespace
} // namespace orvani
