// Diagnostics of the session's background work: single lines on standard output.
#pragma once

#include <string>

namespace orvani {

// Writes text and a line break to standard output in one piece, so that lines of several
// threads do not mix. Every occurrence of secret (when not empty) is replaced by "***" first:
// an error message that happens to quote a credential must not show it.
void WriteConsoleLine(const std::string& text, const std::string& secret = "");

// text with every occurrence of secret (when not empty) replaced by "***".
std::string RedactSecret(const std::string& text, const std::string& secret);

} // namespace orvani
