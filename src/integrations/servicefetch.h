// Fetching from the maker's web services (QR code pictures, the version file): a plain GET with
// the program's User-Agent and no token, redirects followed, and a bounded wait for the
// exchange, since these fetches run in the GUI thread.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace orvani {

// Time allowed for a service's connection to be made, and for the whole exchange.
constexpr uint32_t kServiceConnectTimeoutMs = 15000;
constexpr uint32_t kServiceTimeoutMs = 30000;

// GETs url into target. Raises THttpError on a transport failure or when the answer's status is
// not 200.
void FetchServiceFile(const std::string& url, std::ostream& target);

} // namespace orvani
