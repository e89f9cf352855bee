/*
 * Checks when a server may listen on an address: without a token every address behind the name
 * must be loopback, with one the choice is free. The first test takes address strings alone. The
 * second passes its own resolver to ChooseListenAddress, so the example names get fixed answers
 * whatever DNS the machine has.
 */
#include "render/listenaddress.h"

#include <gtest/gtest.h>

namespace orvani::render {
namespace {

TEST(ListenAddress, OnlyLoopbackAddressesAreLoopback) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},   {"127.0.0.2", true},        {"127.255.255.254", true},
      {"::1", true},         {"::ffff:127.0.0.5", true}, {"0.0.0.0", false},
      {"::", false},         {"::ffff:0.0.0.0", false},  {"128.0.0.1", false},
      {"10.127.0.1", false}, {"127.example", false},     {"localhost", false},
      {"", false},
  };
  for (const auto& [address, loopback] : cases) {
    EXPECT_EQ(IsLoopbackAddress(address), loopback) << address;
  }
}

TEST(ListenAddress, TheRuleHoldsForWhatANameResolvesTo) {
  // A resolver standing in for the system's: names as a hostile or careless DNS might answer.
  const TAddressResolver resolve = [](const std::string& name) -> std::vector<std::string> {
    if (name == "127.example") {
      return {"0.0.0.0"}; // looks local, is every interface
    }
    if (name == "mixed.example") {
      return {"127.0.0.1", "192.0.2.7"};
    }
    if (name == "local.example") {
      return {"127.0.0.3", "::1"};
    }
    // The literal addresses and the unresolvable name go to the real resolver.
    return ResolveAddresses(name);
  };
  struct TCase {
    const char* Name;
    bool Token;
    const char* Address; // "" when refused
  };
  const TCase cases[] = {
      {"127.example", false, ""},
      {"127.example", true, "0.0.0.0"},
      {"mixed.example", false, ""},
      {"local.example", false, "127.0.0.3"},
      {"0.0.0.0", false, ""},
      {"::ffff:0.0.0.0", false, ""},
      {"::", false, ""},
      {"127.0.0.2", false, "127.0.0.2"},
      {"::1", false, "::1"},
      {"0.0.0.0", true, "0.0.0.0"},
      {"no such name.invalid", true, ""},
  };
  for (const TCase& c : cases) {
    const TListenChoice choice = ChooseListenAddress(c.Name, c.Token, resolve);
    EXPECT_EQ(choice.Address, c.Address) << c.Name;
    // Address and error exclude each other: the error is empty exactly when an address is
    // expected.
    EXPECT_EQ(choice.Error.empty(), *c.Address != 0) << c.Name << ": " << choice.Error;
    if (!c.Token && *c.Address == 0 && std::string(c.Name).find("invalid") == std::string::npos) {
      EXPECT_NE(choice.Error.find("needs a token"), std::string::npos) << choice.Error;
    }
  }
}

} // namespace
} // namespace orvani::render
