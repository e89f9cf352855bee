/*
 * Copies text byte by byte and replaces control characters by visible hexadecimal text; the one
 * multi-byte form it looks at is the UTF-8 pair that encodes a C1 control.
 */
#include "platform/os/printabletext.h"

namespace orvani {

namespace {

void AppendEscaped(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

} // namespace

std::string EscapeControlBytes(std::string_view text, size_t maxBytes) {
  const bool cut = maxBytes > 0 && text.size() > maxBytes;
  if (cut) {
    text = text.substr(0, maxBytes);
  }
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      AppendEscaped(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      AppendEscaped(out, c);
      // The increment takes the second byte along: U+009B becomes "\xC2\x9B" and the loop goes on
      // after the pair.
      AppendEscaped(out, static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut) {
    // The dots come on top of maxBytes.
    out += "...";
  }
  return out;
}

} // namespace orvani
