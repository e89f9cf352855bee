// The system's 8-bit code page and conversions between it and UTF-8. Strings of the program are
// byte strings in the system code page; texts from the server are UTF-8.
#pragma once

#include <string>

namespace orvani {

enum class TCodePage { Utf8, Latin1 };

// The code page named by the locale (LC_ALL, LC_CTYPE, LANG): ISO-8859-1 when the locale names
// it ("ISO-8859-1", "ISO8859-1", "latin1", case-insensitive), else UTF-8 (also under C/POSIX).
TCodePage SystemCodePage();
// Overrides the locale's choice (tests).
void SetSystemCodePage(TCodePage cp);

// System code page to UTF-8 and back. Bytes that the target cannot hold become "?".
std::string SystemToUtf8(const std::string& text);
std::string Utf8ToSystem(const std::string& text);

} // namespace orvani
