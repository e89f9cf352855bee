// The texts of the main window's status line: how a long status text is shortened, and how the
// status timer writes the time a page request has been running.
#pragma once

#include <cstdint>
#include <string>

namespace orvani {

// The status line's text for a status text: shown whole when it is shorter than 82 bytes,
// otherwise "..." followed by its last 81 bytes.
std::string ShownStatusText(const std::string& text);

// Elapsed milliseconds as minutes and seconds, each at least two digits with leading zeros:
// 65000 gives "01:05", 3600000 gives "60:00"; minutes may have more than two digits.
std::string FormatElapsed(uint32_t elapsedMs);

// What the status timer shows while a request runs: the request's status text, a blank and the
// elapsed time. It is never shortened.
std::string StatusWithElapsed(const std::string& statusText, uint32_t elapsedMs);

} // namespace orvani
