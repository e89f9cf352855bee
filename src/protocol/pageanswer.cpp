/*
 * Tells page descriptions from error messages by the first six bytes alone, and cuts the readable
 * text out of error and clipboard answers.
 */
#include "protocol/pageanswer.h"

#include "protocol/textutil.h"

namespace orvani {

bool IsHtmlAnswer(std::string_view body) {
  static constexpr std::string_view kTag = "<HTML>";
  if (body.size() < kTag.size()) {
    return false;
  }
  for (size_t i = 0; i < kTag.size(); ++i) {
    char c = body[i];
    // Folds a to z by hand, so the locale has no influence.
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
    if (c != kTag[i]) {
      return false;
    }
  }
  return true;
}

bool GoesToDecoder(std::string_view body) {
  return body.empty() || IsHtmlAnswer(body);
}

std::string ServerErrorText(std::string_view body) {
  return ReplaceAll(FirstLine(body), "<BR>", "", true);
}

std::string ClipboardAnswerText(std::string_view body) {
  // With fewer than two bytes, size() - 2 would wrap around.
  if (body.size() < 2) {
    return {};
  }
  return ReplaceAll(body.substr(1, body.size() - 2), "\\n", "\n");
}

} // namespace orvani
