// Node addresses from DNS.
#include "distributor/nodedns.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <set>

namespace orvani::distributor {

// Splits the text at its last colon, resolves the name to IPv4 and IPv6 addresses and writes each
// as a URL. The set drops duplicates and sorts, so the resolver's order does not change the
// result. A failed lookup gives an empty list, not an exception.
std::vector<std::string> ResolveNodeUrls(const std::string& nameAndPort) {
  const size_t colon = nameAndPort.rfind(':');
  const std::string name = nameAndPort.substr(0, colon);
  const std::string port = colon == std::string::npos ? "" : nameAndPort.substr(colon + 1);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo would list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::set<std::string> urls;
  if (getaddrinfo(name.c_str(), port.c_str(), &hints, &found) != 0) {
    return {};
  }
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ai_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
      urls.insert("http://" + std::string(text) + ":" + port);
    } else if (a->ai_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, text,
                sizeof text);
      urls.insert("http://[" + std::string(text) + "]:" + port);
    }
  }
  freeaddrinfo(found);
  return {urls.begin(), urls.end()};
}

} // namespace orvani::distributor
