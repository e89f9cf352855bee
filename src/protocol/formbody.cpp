/*
 * Builds a form body by escaping each name and value on its own and adding the separators
 * afterwards, so a "&" or "=" inside a value cannot be taken for one.
 */
#include "protocol/formbody.h"

namespace orvani {

namespace {

bool NeedsEscape(unsigned char c) {
  if (c < 33 || c > 126) {
    return true;
  }
  static constexpr std::string_view kReserved = "\"#%&+/:;<=>?@[\\]^_`{|}~";
  return kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::string EncodeFormText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and its shift would index before
    // kHex. Unsigned, it gives 12 and 3: "%C3".
    auto c = static_cast<unsigned char>(ch);
    if (NeedsEscape(c)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string BuildFormBody(const TFormFields& fields) {
  std::string body;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      body.push_back('&');
    }
    body += EncodeFormText(fields[i].Name);
    body.push_back('=');
    body += EncodeFormText(fields[i].Value);
  }
  return body;
}

} // namespace orvani
