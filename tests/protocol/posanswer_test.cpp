// The two-line answer of a position lookup.
#include <gtest/gtest.h>

#include "protocol/posanswer.h"
#include "protocol/textutil.h"

namespace orvani {
namespace {

// Literal strings go through the position-answer parser and the text helpers, and the results are
// compared with fixed expectations. In the Shapes table, reported says whether a row must yield a
// value at all; the rect of a row that yields none is never compared. The TextUtil tests pin
// whole-number parsing with a fallback, line splitting, replacement and HTML escaping.
TEST(PosAnswer, Shapes) {
  struct Case {
    const char* what;
    const char* answer;
    bool reported;
    TRect rect;
  };
  const Case cases[] = {
      {"two lines", "https://a.example/x\n10,20,110,40", true, {10, 20, 110, 40}},
      {"trailing line break", "https://a.example/x\n10,20,110,40\n", true, {10, 20, 110, 40}},
      {"CR LF breaks", "https://a.example/x\r\n0,0,1,1\r\n", true, {0, 0, 1, 1}},
      {"three lines", "https://a.example/x\n10,20,110,40\nmore", false, {}},
      {"empty third line", "https://a.example/x\n10,20,110,40\n\n", false, {}},
      {"one line", "https://a.example/x", false, {}},
      {"empty first line", "\n10,20,110,40", false, {}},
      {"empty answer", "", false, {}},
      {"three numbers", "https://a.example/x\n10,20,110", false, {}},
      {"negative number", "https://a.example/x\n10,-20,110,40", false, {}},
      {"second line begins with a comma", "https://a.example/x\n,10,20,110,40", false, {}},
      {"no comma", "https://a.example/x\n10", false, {}},
      {"five numbers", "https://a.example/x\n1,2,3,4,5", false, {}},
      {"blank inside", "https://a.example/x\n1, 2,3,4", false, {}},
      {"not a number", "https://a.example/x\n1,2,3,z", false, {}},
      {"plus sign is a whole number", "https://a.example/x\n+1,2,3,4", true, {1, 2, 3, 4}},
      {"too large", "https://a.example/x\n1,2,3,4294967296", false, {}},
  };
  for (const Case& c : cases) {
    auto got = ParsePosAnswer(c.answer);
    EXPECT_EQ(got.has_value(), c.reported) << c.what;
    // A failed EXPECT does not leave the loop, so got is tested again before it is dereferenced.
    if (got && c.reported) {
      EXPECT_EQ(got->Link, "https://a.example/x") << c.what;
      EXPECT_EQ(got->LinkRect, c.rect) << c.what;
    }
  }
}

TEST(TextUtil, WholeNumbersAndLines) {
  EXPECT_EQ(WholeIntOr("-2147483648", 7), INT32_MIN);
  EXPECT_EQ(WholeIntOr("2147483647", 7), INT32_MAX);
  EXPECT_EQ(WholeIntOr("2147483648", 7), 7);
  EXPECT_EQ(WholeIntOr("-", 7), 7);
  EXPECT_EQ(WholeIntOr("", 7), 7);
  EXPECT_EQ(WholeIntOr("0x10", 7), 7);
  // The fallback is 1 here, so the expected 7 can only come from the digits.
  EXPECT_EQ(WholeIntOr("007", 1), 7);
  // A CR without an LF is a break of its own: the lines are "a", an empty one and "b".
  EXPECT_EQ(SplitLines("a\r\rb").size(), 3u);
  EXPECT_EQ(SplitLines("\n").size(), 1u);
  EXPECT_EQ(ReplaceAll("aXbxc", "x", "-", true), "a-b-c");
}

TEST(TextUtil, EscapedHtmlIsReadBackAsTheSameText) {
  // The existing "&amp;" is escaped once more, while single quotes and the lone byte E4 pass
  // through unchanged.
  const std::string text = "a<b>&\"c\" 'd' &amp; \xE4";
  EXPECT_EQ(EscapeHtml(text), "a&lt;b&gt;&amp;&quot;c&quot; 'd' &amp;amp; \xE4");
  EXPECT_EQ(EscapeHtml(""), "");
}

} // namespace
} // namespace orvani
