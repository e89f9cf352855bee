// Blocking HTTP exchanges with the headers every request of the client carries: "User-Agent" and,
// when a token is known, "Bearer".
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/net/httpclient.h"
#include "protocol/formbody.h"

namespace orvani {

// The "User-Agent" of every request: OrvaniVer followed by " arm-AROS".
std::string WrpUserAgent();

// Sets "User-Agent", and "Bearer" with the token alone when it is not empty (an empty token
// removes an earlier "Bearer").
void SetWrpHeaders(THttpClient& client, const std::string& token);

// The two GetFile forms block their caller, the GUI thread, so each whole exchange is bounded by
// this many milliseconds (a server that accepts and never answers must not freeze the window);
// past it the exchange fails with THttpError. Tests may shorten it.
extern uint32_t BlockingExchangeTimeoutMs;

// GetFile, both forms, is the blocking exchange of the callers that cannot wait for a thread (the
// clipboard items, the stop rescue, the link lookup, the QR code and update check).
//
// POSTs fields as a form body to url without following redirects; the answer body goes to target
// whatever its status. A transport failure raises THttpError; otherwise the result is true. With
// maxBodyBytes > 0 a longer body raises THttpBodyTooLarge.
bool GetFile(const std::string& url, const std::string& token, const TFormFields& fields,
             std::ostream& target, int64_t maxBodyBytes = 0);

// GETs url into target, following redirects. Failures as above; with maxBodyBytes > 0 a longer
// body raises THttpBodyTooLarge.
bool GetFile(const std::string& url, const std::string& token, std::ostream& target,
             int64_t maxBodyBytes = 0);

// The GET form on a client of the caller's, so that another thread can Terminate it.
bool GetFileWith(THttpClient& client, const std::string& url, const std::string& token,
                 std::ostream& target);

} // namespace orvani
