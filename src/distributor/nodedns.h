// Finding the nodes of a pool by DNS: on Kubernetes the headless Service of the nodes resolves
// to the address of every ready node pod.
#pragma once

#include <string>
#include <vector>

namespace orvani::distributor {

// "name:port" -> "http://address:port" for every address name resolves to, sorted; empty when it
// resolves to none (an IPv6 address is written in brackets).
std::vector<std::string> ResolveNodeUrls(const std::string& nameAndPort);

} // namespace orvani::distributor
