// Base64 as the DevTools protocol carries binary data (screenshots).
#pragma once

#include <string>
#include <string_view>

namespace orvani::render {

// Decodes standard base64; characters outside the alphabet (line breaks, padding) are skipped.
std::string DecodeBase64(std::string_view text);

} // namespace orvani::render
