// Tests of the IFF FTXT writer and reader.
#include "platform/ftxtcodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace orvani {
namespace {

// Builds IFF streams piece by piece to check what EncodeFtxt writes and what DecodeFtxt gets back.
// Be32 writes the big-endian sizes; Chunk, Container and Form build on it and compute true sizes,
// so a case that needs a false size writes its header by hand or patches one with
// WithFirstChrsSize. The reader reports no error for a damaged stream: it returns the text
// gathered up to the damage, which may be empty. Reading cases share one parameterised test, and
// truncation and deep nesting have tests of their own.
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A chunk with its true size and, after an odd size, the pad byte.
std::string Chunk(const std::string& id, const std::string& data) {
  // The size covers neither the eight header bytes nor the pad: "abc" is stored with size 3 and
  // takes 12 bytes.
  std::string out = id + Be32(static_cast<uint32_t>(data.size())) + data;
  if (data.size() % 2 != 0)
    out.push_back('\0');
  return out;
}

// A FORM, LIST, CAT or PROP of the given type holding the given chunks.
std::string Container(const std::string& id, const std::string& type,
                      std::initializer_list<std::string> chunks) {
  // The type is part of the container's data and counts in its size: a FORM with one CHRS of "ab"
  // has 4 + 8 + 2 = 14.
  std::string body = type;
  for (const std::string& c : chunks)
    body += c;
  return Chunk(id, body);
}

std::string Form(const std::string& type, std::initializer_list<std::string> chunks) {
  return Container("FORM", type, chunks);
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values)
    out.push_back(static_cast<char>(v));
  return out;
}

TEST(FtxtWriteTest, LayoutOfEmptyOddAndEvenTexts) {
  // An empty text still gets a CHRS chunk of size 0, so the form holds 4 + 8 = 12 bytes.
  EXPECT_EQ(EncodeFtxt(""), "FORM" + Be32(12) + "FTXT" + "CHRS" + Be32(0));
  std::string odd = *EncodeFtxt("abc");
  // The pad counts in the form but not in the chunk: 4 + 8 + 3 + 1 = 16 for the form, and 24 with
  // the form's own header.
  EXPECT_EQ(odd.size(), 24u);
  EXPECT_EQ(odd, Bytes({'F', 'O', 'R', 'M', 0, 0, 0, 16, 'F', 'T', 'X', 'T',
                        'C', 'H', 'R', 'S', 0, 0, 0, 3,  'a', 'b', 'c', 0}));
  EXPECT_EQ(EncodeFtxt("ab"), "FORM" + Be32(14) + "FTXT" + "CHRS" + Be32(2) + "ab");
  // No conversion of any kind: line ends, zero bytes and bytes above 127 go in as they are.
  std::string raw("a\r\n\0\xE4\xFF", 6);
  EXPECT_EQ(EncodeFtxt(raw), "FORM" + Be32(18) + "FTXT" + "CHRS" + Be32(6) + raw);
}

TEST(FtxtWriteTest, ReadsBackWhatItWrites) {
  // No sample holds a zero byte, because the reader ends a chunk's text there and the comparison
  // would fail. The 70000 characters need more than two bytes of the size field.
  for (std::string text :
       {std::string(), std::string("a"), std::string("abc"), std::string("line one\nline two\r\n"),
        std::string("\x80\xE4\xFF"), std::string(70000, 'x')}) {
    std::optional<std::string> stream = EncodeFtxt(text);
    // Stops here if there is no stream, since the next line dereferences it.
    ASSERT_TRUE(stream);
    EXPECT_EQ(DecodeFtxt(*stream), text);
  }
}

struct TReadCase {
  const char* What;
  std::string Stream;
  std::string Text;
};

class FtxtReadTest : public testing::TestWithParam<TReadCase> {};

TEST_P(FtxtReadTest, Text) {
  EXPECT_EQ(DecodeFtxt(GetParam().Stream), GetParam().Text);
}

std::string TwoChunks() {
  return Form("FTXT", {Chunk("CHRS", "ab"), Chunk("CHRS", "cd")});
}

// The first chunk's size field made to claim `size`.
std::string WithFirstChrsSize(std::string stream, uint32_t size) {
  // The size field starts at 16, after the 12 bytes of form header and type and the 4 of the
  // chunk's id. The form's own size stays true, so just the chunk lies.
  return stream.replace(16, 4, Be32(size));
}

// Text from FTXT forms is joined in stream order, while a PROP and a CHRS directly in a CAT add
// nothing. A chunk that passes the end of its form is dropped whole: TwoChunks has 12 bytes left
// after the first chunk header, so a size of 13 gives "". An outermost form that claims more than
// the stream holds is read as far as the stream goes. In the stray bytes case the form ends after
// 4 + 10 + 3 = 17 bytes, and three bytes cannot hold a header of eight.
INSTANTIATE_TEST_SUITE_P(
    Cases, FtxtReadTest,
    testing::Values(
        TReadCase{"two CHRS chunks", TwoChunks(), "abcd"},
        TReadCase{"zero byte ends the chunk's text",
                  Form("FTXT", {Chunk("CHRS", std::string("a\0b", 3)), Chunk("CHRS", "cd")}),
                  "acd"},
        TReadCase{"size 0 contributes nothing",
                  Form("FTXT", {Chunk("CHRS", ""), Chunk("CHRS", "x")}), "x"},
        TReadCase{"odd length with pad", Form("FTXT", {Chunk("CHRS", "abc"), Chunk("CHRS", "de")}),
                  "abcde"},
        TReadCase{"missing pad at the end of the form is tolerated",
                  "FORM" + Be32(15) + "FTXT" + "CHRS" + Be32(3) + "abc", "abc"},
        TReadCase{"bytes above 127", Form("FTXT", {Chunk("CHRS", "\x80\xE4\xFF")}), "\x80\xE4\xFF"},
        TReadCase{"other chunks of FTXT are skipped",
                  Form("FTXT", {Chunk("FONS", "font"), Chunk("CHRS", "t"), Chunk("PARA", "xyz")}),
                  "t"},
        TReadCase{"another form type only",
                  Form("ILBM", {Chunk("BMHD", std::string(20, '\1')), Chunk("CHRS", "no")}), ""},
        TReadCase{"nested form of another type",
                  Form("FTXT", {Chunk("CHRS", "a"), Form("ILBM", {Chunk("CHRS", "b")}),
                                Chunk("CHRS", "c")}),
                  "ac"},
        TReadCase{
            "CAT of forms",
            Container("CAT ", "    ",
                      {Form("FTXT", {Chunk("CHRS", "one")}), Form("ILBM", {Chunk("BODY", "....")}),
                       Form("FTXT", {Chunk("CHRS", "two")})}),
            "onetwo"},
        TReadCase{"LIST with PROP and nested CAT",
                  Container("LIST", "FTXT",
                            {Container("PROP", "FTXT", {Chunk("CHRS", "prop")}),
                             Form("FTXT", {Chunk("CHRS", "x")}),
                             Container("CAT ", "FTXT", {Form("FTXT", {Chunk("CHRS", "y")})})}),
                  "xy"},
        TReadCase{
            "data chunk directly in a CAT is skipped",
            Container("CAT ", "    ", {Chunk("CHRS", "no"), Form("FTXT", {Chunk("CHRS", "ok")})}),
            "ok"},
        TReadCase{"only the first top-level container", *EncodeFtxt("ab") + *EncodeFtxt("cd"),
                  "ab"},
        TReadCase{"plain text is no IFF", "hello, this is not IFF at all", ""},
        TReadCase{"empty stream", "", ""},
        TReadCase{"header without type", "FORM" + Be32(4) + "FTX", ""},
        TReadCase{"form size below 4", "FORM" + Be32(3) + "FTXT" + Chunk("CHRS", "ab"), ""},
        // Lying sizes.
        TReadCase{"chunk larger than its form keeps the text before it",
                  "FORM" + Be32(26) + "FTXT" + Chunk("CHRS", "ab") + "CHRS" + Be32(1000) + "cd",
                  "ab"},
        TReadCase{"chunk size 0xFFFFFFFF", WithFirstChrsSize(TwoChunks(), 0xFFFFFFFFu), ""},
        TReadCase{"chunk one byte past its form", WithFirstChrsSize(TwoChunks(), 13), ""},
        TReadCase{"form smaller than its chunk", "FORM" + Be32(13) + "FTXT" + Chunk("CHRS", "ab"),
                  ""},
        TReadCase{"form claiming more than the stream holds",
                  "FORM" + Be32(0x7FFFFFF0) + "FTXT" + Chunk("CHRS", "ab") + Chunk("CHRS", "cd"),
                  "abcd"},
        TReadCase{"nested form larger than its parent",
                  "FORM" + Be32(40) + "FTXT" + Chunk("CHRS", "ab") + "FORM" + Be32(100) + "FTXT" +
                      Chunk("CHRS", "cd") + std::string(6, '\0'),
                  "ab"},
        TReadCase{"stray bytes too short for a header end the reading",
                  "FORM" + Be32(17) + "FTXT" + Chunk("CHRS", "ab") + "xyz" + Chunk("CHRS", "cd"),
                  "ab"}));

TEST(FtxtReadTruncatedTest, EveryCutKeepsTheWholeChunksBeforeIt) {
  const std::string full = TwoChunks(); // 12 + (8 + 2) + (8 + 2) = 32 bytes
  // The limits 22 and 32 below hold for this length alone.
  ASSERT_EQ(full.size(), 32u);
  // Length 0 and the full length are both included, so the empty and the uncut stream are tested
  // too.
  for (std::size_t length = 0; length <= full.size(); ++length) {
    std::string expected;
    // The first chunk ends at 12 + 8 + 2 = 22. From 23 to 31 the second is incomplete and adds
    // nothing, not even when one of its two letters is there.
    if (length >= 22)
      expected = "ab";
    if (length == 32)
      expected = "abcd";
    EXPECT_EQ(DecodeFtxt(full.substr(0, length)), expected) << "cut at " << length;
  }
}

TEST(FtxtReadTruncatedTest, DeepNestingNeedsNoRecursion) {
  // 100000 nested CATs around one FTXT form: read with a heap stack, not the call stack.
  const std::string inner = *EncodeFtxt("deep");
  const std::size_t depth = 100000;
  std::string stream;
  stream.reserve(depth * 12 + inner.size());
  for (std::size_t i = 0; i < depth; ++i) {
    // Each size covers its own type, the 12 bytes of every CAT further in, and the 24 bytes of the
    // form. The innermost CAT, at i = 99999, gets 4 + 0 + 24 = 28, and the outermost gets 1200016,
    // the whole stream less its own eight header bytes.
    uint32_t size = static_cast<uint32_t>(4 + (depth - i - 1) * 12 + inner.size());
    stream += "CAT " + Be32(size) + "    ";
  }
  stream += inner;
  EXPECT_EQ(DecodeFtxt(stream), "deep");
}

} // namespace
} // namespace orvani
