// The IFF FTXT text stream that the clipboard holds: writing one CHRS chunk, and reading the text
// of every CHRS chunk of every FTXT form in a stream (also inside CAT and LIST containers).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvani {

// The stream for `text`: "FORM", size 12 + n (+1 when n is odd), "FTXT", "CHRS", n, the n bytes as
// they are (no character-set or line-end conversion, no terminator), and a zero pad byte when n is
// odd. Sizes are 32-bit big-endian. Nothing when the text is too long for IFF's signed 32-bit
// sizes.
std::optional<std::string> EncodeFtxt(std::string_view text);

// The largest text EncodeFtxt accepts.
constexpr std::size_t MaxFtxtTextLength = 0x7FFFFFFF - 13;

// The text of an IFF stream: the CHRS chunks of every FTXT form, in stream order, each up to its
// first zero byte. Other chunks, other form types and PROP chunks are skipped; a stream that does
// not begin with FORM, CAT or LIST has no text. Sizes are checked against the bytes present and
// against the container that holds the chunk: at the first chunk that does not fit (a truncated
// stream, a lying size) reading ends, and the text of the chunks before it is the result.
// Bytes after the first top-level container are ignored.
std::string DecodeFtxt(std::string_view stream);

} // namespace orvani
