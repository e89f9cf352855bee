/*
 * Builds service addresses by plain concatenation. Page URLs pass through EncodeUrlForQuery first,
 * so their own "&", "=" or "#" cannot end or split the query value; hosts and the language are
 * inserted unchanged.
 */
#include "integrations/serviceurls.h"

#include <cstring>

namespace orvani {

namespace {

bool Escaped(unsigned char c) {
  static const char kReserved[] = "\"#%&+/:;<=>?@[\\]^_`{|}~";
  // strchr would also match the list's terminating zero, but a zero byte is already caught by the
  // first test.
  return c < 0x21 || c > 0x7E || std::strchr(kReserved, static_cast<char>(c)) != nullptr;
}

} // namespace

std::string EncodeUrlForQuery(const std::string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size() * 3);
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (Escaped(c)) {
      out += '%';
      // High half first, then low: "/" is 0x2F and gives "%2F". An existing "%20" becomes "%2520",
      // so one decoding restores the original URL.
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string TranslationUrl(const std::string& translatorHost, const std::string& pageUrl,
                           const std::string& language) {
  return translatorHost + "/translate?u=" + EncodeUrlForQuery(pageUrl) + "&sl=auto&tl=" + language +
         "&ie=UTF8";
}

std::string QRCodeUrl(const std::string& makerHost, const std::string& pageUrl) {
  return makerHost + "/qrcode.php?url=" + EncodeUrlForQuery(pageUrl);
}

std::string VersionFileUrl(const std::string& makerHost) {
  return makerHost + "/orvaniversion";
}

} // namespace orvani
