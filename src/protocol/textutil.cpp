/*
 * Stateless helpers that read numbers and lines out of text and replace, trim or escape it. The
 * std::string_view results of FirstLine and TrimBlanks point into the caller's text, which must
 * outlive them; the std::string results are copies.
 */
#include "protocol/textutil.h"

#include <limits>

namespace orvani {

namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool MatchesAt(std::string_view text, size_t pos, std::string_view what, bool ignoreCase) {
  // pos must not exceed text.size(), or the unsigned subtraction would wrap; the loop in
  // ReplaceAll keeps to that.
  if (text.size() - pos < what.size()) {
    return false;
  }
  for (size_t i = 0; i < what.size(); ++i) {
    char a = text[pos + i];
    char b = what[i];
    if (ignoreCase ? LowerAscii(a) != LowerAscii(b) : a != b) {
      return false;
    }
  }
  return true;
}

} // namespace

int32_t WholeIntOr(std::string_view text, int32_t fallback) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) {
    return fallback;
  }
  // Accumulate as a negative number so that the lowest 32-bit value fits.
  int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c < '0' || c > '9') {
      return fallback;
    }
    value = value * 10 - (c - '0');
    // Tested after each digit, so value cannot overflow 64 bits however long the text is.
    if (value < std::numeric_limits<int32_t>::min()) {
      return fallback;
    }
  }
  if (!negative) {
    value = -value;
    // "2147483648" passes the loop as a negative number and is caught only here, while
    // "-2147483648" is valid.
    if (value > std::numeric_limits<int32_t>::max()) {
      return fallback;
    }
  }
  return static_cast<int32_t>(value);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF is one break: in "a\r\nb" end is 1 and start moves from 2 to 3. Without this step an
    // empty line would appear between "a" and "b".
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
      ++start;
    }
  }
  return lines;
}

std::string_view FirstLine(std::string_view text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with,
                       bool ignoreCase) {
  std::string result;
  result.reserve(text.size());
  // An empty what would match at each position without moving pos, and the loop would not end.
  if (what.empty()) {
    result.append(text);
    return result;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    if (MatchesAt(text, pos, what, ignoreCase)) {
      result.append(with);
      pos += what.size();
    } else {
      result.push_back(text[pos]);
      ++pos;
    }
  }
  return result;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  // Where char is signed, bytes from 128 up, as in UTF-8 letters, would be negative and get
  // trimmed without the cast.
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') {
    ++begin;
  }
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') {
    --end;
  }
  return text.substr(begin, end - begin);
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each input character is looked at once, so the "&" of an inserted reference is not escaped
  // again.
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      out.push_back(c);
    }
  }
  return out;
}

} // namespace orvani
