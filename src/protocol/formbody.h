// Form fields and the form body that carries them: page form requests to the rendering server
// and the POST form of GetFile send their fields this way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvani {

struct TFormField {
  std::string Name;
  std::string Value;
  bool operator==(const TFormField&) const = default;
};

// An ordered list of name=value pairs; the order is the order on the wire.
using TFormFields = std::vector<TFormField>;

inline constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

// Percent-encodes a name or a value: every byte below 33 or above 126 and each of the characters
// "#%&+/:;<=>?@[\]^_`{|}~ and the quotation mark become "%" and two upper-case hexadecimal
// digits. A blank is %20, never "+".
std::string EncodeFormText(std::string_view text);

// name=value pairs, each part encoded, joined by "&", in list order.
std::string BuildFormBody(const TFormFields& fields);

// The reading side, as a rendering server takes a form body apart: "%" and two hexadecimal digits
// (either case) become that byte, "+" a blank (as browsers send blanks in forms; a plus comes as
// %2B); anything else, a "%" without two digits included, stays as it is.
std::string DecodeFormText(std::string_view text);

// The name=value pairs of a body, each part decoded, in order; empty pairs are skipped and a pair
// without "=" has an empty value.
TFormFields ParseFormBody(std::string_view body);

} // namespace orvani
