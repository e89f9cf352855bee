// One hop of an HTTP exchange on libcurl: its URL, parsed and checked, a redirect target resolved
// against it, and the request headers sent with it.
#include "platform/net/httphop_curl.h"

#include "platform/net/httpclient.h"

#include <algorithm>
#include <cstdlib>

namespace orvani::curlhop {

namespace {

THopUrl Describe(TCurlUrl handle, const std::string& original) {
  THopUrl hop;
  hop.Handle = std::move(handle);
  hop.Text = CurlUrlPart(hop.Handle.get(), CURLUPART_URL);
  hop.Scheme = Lower(CurlUrlPart(hop.Handle.get(), CURLUPART_SCHEME));
  hop.Host = CurlUrlPart(hop.Handle.get(), CURLUPART_HOST);
  hop.NamedPort = CurlUrlPart(hop.Handle.get(), CURLUPART_PORT);
  hop.Port = std::strtol(CurlUrlPart(hop.Handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str(),
                         nullptr, 10);
  if (hop.Scheme != "http" && hop.Scheme != "https") {
    throw THttpError("Unsupported protocol in URL: " + original);
  }
  if (hop.Host.empty()) {
    throw THttpError("No host in URL: " + original);
  }
  return hop;
}

bool IsCleanHeaderText(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

} // namespace

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool SameText(const std::string& a, const std::string& b) {
  return Lower(a) == Lower(b);
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

THopUrl ParseUrl(const std::string& text) {
  TCurlUrl handle(curl_url());
  if (!handle) {
    throw THttpError("Out of memory");
  }
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), kRequestUrlFlags);
  if (code != CURLUE_OK) {
    throw THttpError("Invalid URL \"" + text + "\": " + curl_url_strerror(code));
  }
  return Describe(std::move(handle), text);
}

// A redirect target, resolved against the URL that redirected when it is relative.
THopUrl ResolveRedirect(const THopUrl& from, const std::string& location) {
  TCurlUrl handle(curl_url_dup(from.Handle.get()));
  if (!handle) {
    throw THttpError("Out of memory");
  }
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, location.c_str(),
                                CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE);
  if (code != CURLUE_OK) {
    throw THttpError("Invalid redirect target \"" + location + "\": " + curl_url_strerror(code));
  }
  return Describe(std::move(handle), location);
}

// The Host header of a hop: the host, with ":" and the port when the URL names one.
std::string HostHeaderValue(const THopUrl& hop) {
  return hop.NamedPort.empty() ? hop.Host : hop.Host + ":" + hop.NamedPort;
}

// The host without the brackets of an IPv6 address, as TLS and the resolve list want it.
std::string BareHost(const std::string& host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

THeaderList BuildHeaders(const std::vector<std::pair<std::string, std::string>>& headers,
                         const THopUrl& hop, const THopRequest& request) {
  curl_slist* list = nullptr;
  auto add = [&list](const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) {
      curl_slist_free_all(list);
      throw THttpError("Out of memory");
    }
    list = grown;
  };
  try {
    for (const auto& [name, value] : headers) {
      if (name.empty() || name.find_first_of(":; \t") != std::string::npos ||
          !IsCleanHeaderText(name) || !IsCleanHeaderText(value)) {
        throw THttpError("Invalid request header \"" + name + "\"");
      }
      if (SameText(name, "Host") || (SameText(name, "Bearer") && !request.SendBearer) ||
          (request.ContentType != nullptr && SameText(name, "Content-Type"))) {
        continue;
      }
      // "Name;" is libcurl's way to send a header with an empty value.
      add(value.empty() ? name + ";" : name + ": " + value);
    }
    add("Host: " + HostHeaderValue(hop));
    add("Expect:");
    if (request.ContentType != nullptr) {
      if (!IsCleanHeaderText(*request.ContentType)) {
        throw THttpError("Invalid content type");
      }
      add(request.ContentType->empty() ? std::string("Content-Type:")
                                       : "Content-Type: " + *request.ContentType);
    }
  } catch (...) {
    curl_slist_free_all(list);
    throw;
  }
  return THeaderList(list);
}

} // namespace orvani::curlhop
