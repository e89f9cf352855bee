// The system's 8-bit code page and conversions between it and UTF-8. Strings of the program are
// byte strings in the system code page; texts from the server are UTF-8.
#pragma once

#include <string>

namespace orvani {

enum class TCodePage { Utf8, Latin1 };

// The code page named by the locale (LC_ALL, LC_CTYPE, LANG; the first that is set and not empty
// decides): ISO-8859-1 when its code set names it ("ISO-8859-1", "ISO8859-1", "ISO_8859-1",
// "latin1", case-insensitive; the 8-bit euro locales, ISO-8859-15 and "...@euro" without a code
// set, are taken as ISO-8859-1 too), else UTF-8 (also under C/POSIX). Read once, at first use.
TCodePage SystemCodePage();
// Overrides the locale's choice (tests).
void SetSystemCodePage(TCodePage cp);
// The rule above applied to given values of LC_ALL, LC_CTYPE and LANG (null or empty: not set).
TCodePage CodePageOfLocale(const char* lcAll, const char* lcCtype, const char* lang);

// System code page to UTF-8 and back. Under UTF-8 both return the text unchanged, bytes that are
// no valid UTF-8 included. Under ISO-8859-1, every byte has its character in UTF-8; a character
// above U+00FF becomes "?", and so does each malformed piece of UTF-8 (an invalid byte, or a
// sequence cut short, overlong, a surrogate or beyond U+10FFFF).
std::string SystemToUtf8(const std::string& text);
std::string Utf8ToSystem(const std::string& text);

} // namespace orvani
