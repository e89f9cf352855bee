/*
 * Sets up a new HTTP client for each call, with the service time limits and 200 as the only
 * accepted status.
 */
#include "integrations/servicefetch.h"

#include "platform/net/httpclient.h"
#include "protocol/getfile.h"

namespace orvani {

void FetchServiceFile(const std::string& url, std::ostream& target) {
  THttpClient client;
  client.ConnectTimeoutMs = kServiceConnectTimeoutMs;
  client.TimeoutMs = kServiceTimeoutMs;
  client.AllowedStatusCodes = {200};
  GetFileWith(client, url, "", target);
}

} // namespace orvani
