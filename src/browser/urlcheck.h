// The check that decides whether text typed into the URL field is a web address (and not a search).
#pragma once

#include <optional>
#include <string>

namespace orvani {

// True when `url`, lower-cased and stripped of surrounding blanks and control characters, is a web
// address: neither empty nor a bare "https://" or "http://", and accepted by IsValidWebsiteUrl.
// The caller loads the text as typed; the lower-casing is for the check only.
bool ValidUrl(const std::string& url);

// True when `s` is "https://" or "http://" (any case) followed by a host of at least two
// dot-separated, non-empty labels free of the characters " :[]@!$()*+,;.'", optionally followed by
// ":" and a decimal port (an optional sign, then digits) and then by a path from the first "/" on.
// `s` must hold no byte from 0 to 32 and must not end in one of those characters. Only the first
// 255 bytes of `s` are looked at.
// Two hosts every browser takes pass as well: "localhost" (any case) and an IPv6 literal in
// brackets ("[::1]", "[2001:db8::1]:8080"), which may also end the address.
bool IsValidWebsiteUrl(const std::string& s);

// Text typed without a scheme that names a server by host and port, as a desktop browser takes
// it: "127.0.0.1:8000/docs/", "localhost:8000", "intranet.example:8080", "[::1]:8080", with a
// decimal port from 1 to 65535 and optionally a path from "/" on. Gives the address to load, the
// text trimmed of surrounding blanks with "http://" before it; nothing for any other text. The
// URL field takes it only when no search shortcut matches the part before the colon.
std::optional<std::string> HostPortAddress(const std::string& text);

} // namespace orvani
