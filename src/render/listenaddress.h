// Where orvani-render may listen: the name given is resolved first, and without a token only
// loopback addresses (127.0.0.0/8, ::1, and IPv4 loopback written as IPv6) are taken, so that a
// name which merely looks local cannot open the server to the network.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvani::render {

// The numeric addresses a name stands for ("localhost" -> "127.0.0.1", "::1"); none when it
// does not resolve.
using TAddressResolver = std::function<std::vector<std::string>(const std::string& name)>;
std::vector<std::string> ResolveAddresses(const std::string& name);

// A numeric address in 127.0.0.0/8, ::1 or ::ffff:127.0.0.0/104.
bool IsLoopbackAddress(const std::string& numeric);

struct TListenChoice {
  std::string Address; // numeric; "" when refused
  std::string Error;
};
// The address to listen on for `name`: its first resolved address, refused when it resolves to
// nothing, or when there is no token and any of its addresses is not a loopback one.
TListenChoice ChooseListenAddress(const std::string& name, bool haveToken,
                                  const TAddressResolver& resolve = ResolveAddresses);

} // namespace orvani::render
