/*
 * Resolves a listen name to numeric addresses and decides which one may be bound. The resolver is
 * passed in as a function, so the decision can also run on a fixed list; it yields an address or
 * an error text, never both.
 */
#include "render/listenaddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

namespace orvani::render {

std::vector<std::string> ResolveAddresses(const std::string& name) {
  addrinfo hints{};
  // One socket type, or getaddrinfo could list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::vector<std::string> addresses;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) {
    return addresses;
  }
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = "";
    if (a->ai_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text,
                sizeof text);
    } else if (a->ai_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, text,
                sizeof text);
    }
    // The text stays empty for other address families; the first of equal addresses keeps its
    // place.
    if (*text != 0 && std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
      addresses.emplace_back(text);
    }
  }
  freeaddrinfo(found);
  return addresses;
}

bool IsLoopbackAddress(const std::string& numeric) {
  in_addr v4{};
  if (inet_pton(AF_INET, numeric.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, numeric.c_str(), &v6) != 1) {
    return false;
  }
  if (IN6_IS_ADDR_LOOPBACK(&v6)) {
    return true;
  }
  // A mapped IPv4 address sits in bytes 12 to 15.
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

TListenChoice ChooseListenAddress(const std::string& name, bool haveToken,
                                  const TAddressResolver& resolve) {
  const std::vector<std::string> addresses = resolve(name);
  if (addresses.empty()) {
    return {"", "Cannot listen on " + name + ": the name does not resolve to an address"};
  }
  // One outside address is enough to refuse, even when the first is loopback.
  if (!haveToken) {
    for (const std::string& address : addresses) {
      if (!IsLoopbackAddress(address)) {
        return {"", "Listening on " + name + " (" + address +
                        ") needs a token (--token, --token-file or ORVANI_RENDER_TOKEN): anyone "
                        "who reaches the port could browse through this machine"};
      }
    }
  }
  // The numeric address rather than the name, which could resolve differently a second time.
  return {addresses.front(), ""};
}

} // namespace orvani::render
