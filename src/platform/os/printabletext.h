// Outside bytes made safe to show in a message or on a terminal: control characters are written
// as "\xNN", so that text quoted back (an unknown command, a path a server named) cannot move a
// terminal's cursor, change its title or end a reply line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvani {

// text with every C0 control byte, DEL, and C1 control (U+0080..U+009F as UTF-8) escaped as
// "\xNN" per byte; other bytes stay. With maxBytes > 0 the text is cut to that many bytes of the
// input first, and "..." follows it when it was cut.
std::string EscapeControlBytes(std::string_view text, size_t maxBytes = 0);

} // namespace orvani
