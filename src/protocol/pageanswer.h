// How the client reads the rendering server's plain answers: whether a page answer is a page
// description or an error message, and the text of a clipboard answer.
#pragma once

#include <string>
#include <string_view>

namespace orvani {

// True when the first six bytes, upper-cased, are "<HTML>".
bool IsHtmlAnswer(std::string_view body);

// Whether a page answer goes to the decoder: an HTML answer, and also an empty one.
bool GoesToDecoder(std::string_view body);

// The error text of an answer that is no page description: its first line with every "<BR>"
// removed, compared without regard to case.
std::string ServerErrorText(std::string_view body);

// The text of a clipboard answer: the first and the last byte removed, and each backslash
// followed by "n" turned into a line break.
std::string ClipboardAnswerText(std::string_view body);

} // namespace orvani
