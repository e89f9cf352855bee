// Small text rules shared by the request builders and answer readers of the rendering-server
// protocol: strict decimal numbers, line splitting as the answers are read, plain replacement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvani {

// The value of text when it is a whole decimal integer (an optional "+" or "-" followed by at
// least one digit, nothing else, within 32 bits); otherwise fallback.
int32_t WholeIntOr(std::string_view text, int32_t fallback);

// Splits text into lines at CR LF, CR or LF. A break at the very end opens no further line, so
// "a\nb\n" and "a\nb" both give two lines and an empty text gives none.
std::vector<std::string> SplitLines(std::string_view text);

// The text up to its first CR or LF (all of it when there is none).
std::string_view FirstLine(std::string_view text);

// Replaces every occurrence of what by with, in one pass from left to right; replaced text is not
// looked at again. With ignoreCase, ASCII letters of what match either case.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with,
                       bool ignoreCase = false);

// text without leading and trailing blanks and control characters (bytes up to 32).
std::string_view TrimBlanks(std::string_view text);

// text made safe for an HTML element's content or a quoted attribute value, as a rendering server
// writes its answer: "&", the quotation mark, "<" and ">" become character references.
std::string EscapeHtml(std::string_view text);

} // namespace orvani
