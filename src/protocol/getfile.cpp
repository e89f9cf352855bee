/*
 * Runs one HTTP exchange per call and streams the answer into the caller's target. Each GetFile
 * form makes its own client and sets its limits and headers before the request starts. Failures
 * leave as exceptions, so a return always gives true.
 */
#include "protocol/getfile.h"

#include "app/session.h"

namespace orvani {

std::string WrpUserAgent() {
  return OrvaniVer + " arm-AROS";
}

void SetWrpHeaders(THttpClient& client, const std::string& token) {
  client.SetRequestHeader("User-Agent", WrpUserAgent());
  if (token.empty()) {
    // A client used again would otherwise still send the token of its earlier request.
    client.RemoveRequestHeader("Bearer");
  } else {
    client.SetRequestHeader("Bearer", token);
  }
}

uint32_t BlockingExchangeTimeoutMs = 30000;

bool GetFile(const std::string& url, const std::string& token, const TFormFields& fields,
             std::ostream& target, int64_t maxBodyBytes) {
  THttpClient client;
  client.MaxBodyBytes = maxBodyBytes;
  client.TimeoutMs = BlockingExchangeTimeoutMs;
  SetWrpHeaders(client, token);
  client.AllowRedirects = false;
  client.Post(url, kFormContentType, BuildFormBody(fields), target);
  return true;
}

bool GetFile(const std::string& url, const std::string& token, std::ostream& target,
             int64_t maxBodyBytes) {
  THttpClient client;
  client.MaxBodyBytes = maxBodyBytes;
  client.TimeoutMs = BlockingExchangeTimeoutMs;
  return GetFileWith(client, url, token, target);
}

// Sets only headers and redirects; the time and body limits stay as the caller set them on the
// client.
bool GetFileWith(THttpClient& client, const std::string& url, const std::string& token,
                 std::ostream& target) {
  SetWrpHeaders(client, token);
  client.AllowRedirects = true;
  client.Get(url, target);
  return true;
}

} // namespace orvani
