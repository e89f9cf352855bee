// The distributor's answers to a session start: the XML document the client reads (its root
// element with the children "wrpUrl" and "token") and the texts of a refused start, which the
// client shows to its user as they stand.
#pragma once

#include <string>

namespace orvani::distributor {

// <wrpSession><wrpUrl>address</wrpUrl><token>token</token></wrpSession>, text escaped.
std::string WriteStartAnswer(const std::string& address, const std::string& token);

// The body of a start refused because every node is full.
std::string PoolFullText(int sessionsInUse, int capacity);

// The body of a start asking for secure connections from a service whose nodes serve plain HTTP.
std::string NoSecureNodesText();

} // namespace orvani::distributor
