// One hop of an HTTP exchange on libcurl, as THttpClient follows redirects hop by hop: the hop's
// URL with the parts the client decides on, the redirect target, the request and its headers.
// Used by the client's implementation alone.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/urlparts.h"

namespace orvani::curlhop {

struct THeaderListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using THeaderList = std::unique_ptr<curl_slist, THeaderListFree>;

// One hop's URL, with the parts the client decides on.
struct THopUrl {
  TCurlUrl Handle;
  std::string Text;
  std::string Scheme;
  std::string Host;      // as written in the URL (brackets around an IPv6 address)
  std::string NamedPort; // the port when the URL names one, else empty
  long Port = 0;         // the port actually used
};

// The request of one hop, as the client sends it.
struct THopRequest {
  std::string Method;
  const std::string* ContentType = nullptr;
  const std::string* Body = nullptr; // null: no body
  bool SendBearer = true;
};

std::string Lower(std::string text);
bool SameText(const std::string& a, const std::string& b);
// The text without blanks and tabs at either end.
std::string Trim(const std::string& text);

// A URL the client is asked for; raises THttpError when it is invalid, not http or https, or
// names no host.
THopUrl ParseUrl(const std::string& text);
// A redirect target, resolved against the URL that redirected when it is relative.
THopUrl ResolveRedirect(const THopUrl& from, const std::string& location);
// The Host header of a hop: the host, with ":" and the port when the URL names one.
std::string HostHeaderValue(const THopUrl& hop);
// The host without the brackets of an IPv6 address, as TLS and the resolve list want it.
std::string BareHost(const std::string& host);

// The request headers of a hop: the client's own (a "Bearer" only where request.SendBearer), then
// Host, an empty Expect and the content type. Raises THttpError on a header with a line break.
THeaderList BuildHeaders(const std::vector<std::pair<std::string, std::string>>& headers,
                         const THopUrl& hop, const THopRequest& request);

} // namespace orvani::curlhop
