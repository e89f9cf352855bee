// The distributor's wire rules that need no connection: the start request's body, which statuses
// accept a start, and reading the XML start answer, each with the error texts the user sees.
#pragma once

#include <string>

namespace orvani {

// "ssl=1" when the distributor URL contains "https://" in exactly that case, else "ssl=0".
std::string StartRequestBody(const std::string& distUrl);

// The distributor accepted the start: status 202 or 204.
bool StartAccepted(int statusCode);

// Error text of a start answered with another status.
std::string StartRefusedText(int statusCode, const std::string& body);

struct TStartAnswer {
  bool NamesServer = false; // the root element has a child "wrpUrl"
  std::string ServerAddr;   // its text: host and port, no scheme
  std::string SessionToken; // text of the child "token", empty when there is none
  std::string ErrorText;    // why the answer is unusable; empty when NamesServer
};

// Reads the start answer: an XML document whose root element (any name) has the direct children
// "wrpUrl" and, optionally, "token".
TStartAnswer ReadStartAnswer(const std::string& body);

} // namespace orvani
