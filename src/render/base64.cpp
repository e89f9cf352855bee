/*
 * Turns base64 text into bytes in one pass, gathering 6 bits per character and writing three bytes
 * after every fourth.
 */
#include "render/base64.h"

#include <array>
#include <cstdint>

namespace orvani::render {

std::string DecodeBase64(std::string_view text) {
  static const std::array<int8_t, 256> kValues = [] {
    std::array<int8_t, 256> values{};
    // 0 is the value of 'A', so characters outside the alphabet need a negative mark.
    values.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) {
      values[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    }
    return values;
  }();
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : text) {
    const int v = kValues[c];
    if (v < 0) {
      continue;
    }
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      out.push_back(static_cast<char>(bits >> 16));
      out.push_back(static_cast<char>(bits >> 8));
      out.push_back(static_cast<char>(bits));
      bits = 0;
      count = 0;
    }
  }
  // Three characters left over hold 18 bits, two bytes and 2 spare low bits: "TWE=" gives "Ma". A
  // single one left over is too short for a byte and adds nothing.
  if (count == 3) {
    out.push_back(static_cast<char>(bits >> 10));
    out.push_back(static_cast<char>(bits >> 2));
  } else if (count == 2) {
    out.push_back(static_cast<char>(bits >> 4));
  }
  return out;
}

} // namespace orvani::render
