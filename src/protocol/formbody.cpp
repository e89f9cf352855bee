/*
 * Turns form fields into a form body and back. Building escapes each name and value on its own and
 * then puts a bare "=" and "&" between them. Both characters are escaped inside a part, so parsing
 * can split at them first and decode afterwards; decoding first would split a value that holds
 * "&".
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
    // As a signed char, a UTF-8 byte such as 0xC3 would give a negative index below; unsigned it
    // gives 12 and 3, so "%C3".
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

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

} // namespace

std::string DecodeFormText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // i + 2 is the index of the second digit, so a "%41" that ends the text still decodes, while a
    // final "%4" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

TFormFields ParseFormBody(std::string_view body) {
  TFormFields fields;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) {
      end = body.size();
    }
    const std::string_view pair = body.substr(start, end - start);
    if (!pair.empty()) {
      // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c". Without one,
      // substr(0, npos) takes the whole pair as the name.
      const size_t eq = pair.find('=');
      fields.push_back(
          {DecodeFormText(pair.substr(0, eq)),
           eq == std::string_view::npos ? std::string() : DecodeFormText(pair.substr(eq + 1))});
    }
    // After the last pair this is one past body.size(), which ends the loop.
    start = end + 1;
  }
  return fields;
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
