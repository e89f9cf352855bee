// How a link reported under the pointer is made absolute against the URL of the page shown.
#pragma once

#include <string>

namespace orvani {

// link made absolute against the page URL base (both as the server reported them):
// - an empty link, or one whose first 15 bytes, lower-cased, hold "://", stays as it is;
// - a link beginning with "/" goes after base's scheme up to and including "://" and its host
//   (the text after "://" up to the next "/");
// - any other link goes after base when base ends with "/", else after base up to and including
//   its last "/". When base has no "/" after its host ("https://example.com"), the host's root
//   stands in for it: base + "/" + link.
// A base without "://" is taken as a host and path without a scheme.
std::string AbsoluteLink(const std::string& link, const std::string& base);

} // namespace orvani
