// What the About window shows apart from its widgets: the version row, the credits with their
// addresses, and the server line built from the session variables.
#pragma once

#include <string>

namespace orvani {

inline constexpr const char* kAboutVersionText = "0.7.3";
inline constexpr const char* kAboutIdeaCredit = "Idea by the Orvani community";
inline constexpr const char* kAboutCommunitySite = "https://www.orvani.net";
// Three blanks on each side, as the credit is laid out.
inline constexpr const char* kAboutServerCredit =
    "   Rendering server by the Orvani team, based on WRP   ";
inline constexpr const char* kAboutDistributorSource = "https://github.com/orvani/wrp-distributor";
inline constexpr const char* kAboutServerSource = "https://github.com/orvani/orvani-wrp";
inline constexpr const char* kAboutWrpSource = "https://github.com/tenox7/wrp";
inline constexpr const char* kAboutHaveFun = "Have Fun!";

// The server line: a server the user named is shown by its base URL; a server from the
// distributor as "Secure Orvani Server" when the base URL contains "https://", else as
// "Unsecure Orvani Server".
std::string AboutServerText(bool ownServer, const std::string& baseUrl);

} // namespace orvani
