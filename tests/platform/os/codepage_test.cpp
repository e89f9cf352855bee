// The system code page from the locale, and conversions to and from UTF-8.
#include "platform/os/codepage.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

// The system code page is shared by the whole process, so the constructor notes it and the
// destructor puts it back. Tests that call SetSystemCodePage need this fixture;
// CodePageOfLocaleTest does without, as it passes its locale values as arguments.
class CodePageTest : public testing::Test {
protected:
  CodePageTest() : previous_(SystemCodePage()) {}
  ~CodePageTest() override { SetSystemCodePage(previous_); }
  TCodePage previous_;
};

// LC_ALL goes before LC_CTYPE and LC_CTYPE before LANG; null and "" both count as unset. Spelling
// of the code set is loose: "iso88591" equals "ISO-8859-1". "@euro" means Latin1 only where no
// code set is named, and an unsupported set such as KOI8-R falls back to Utf8.
TEST(CodePageOfLocaleTest, ReadsTheCodeSetOfTheFirstVariableSet) {
  struct Case {
    const char *lcAll, *lcCtype, *lang;
    TCodePage expected;
  } const cases[] = {
      {nullptr, nullptr, nullptr, TCodePage::Utf8},
      {"C", nullptr, nullptr, TCodePage::Utf8},
      {nullptr, nullptr, "POSIX", TCodePage::Utf8},
      {nullptr, nullptr, "de_DE.UTF-8", TCodePage::Utf8},
      {nullptr, nullptr, "de_DE.ISO-8859-1", TCodePage::Latin1},
      {nullptr, nullptr, "de_DE.iso88591", TCodePage::Latin1},
      {nullptr, nullptr, "en_US.ISO_8859-1", TCodePage::Latin1},
      {nullptr, nullptr, "fr_FR.Latin1", TCodePage::Latin1},
      {nullptr, nullptr, "de_DE@euro", TCodePage::Latin1},
      {nullptr, nullptr, "de_DE.ISO-8859-15@euro", TCodePage::Latin1},
      {nullptr, nullptr, "de_DE.UTF-8@euro", TCodePage::Utf8},
      {nullptr, nullptr, "ru_RU.KOI8-R", TCodePage::Utf8},
      {"C.UTF-8", "de_DE.ISO-8859-1", "de_DE.ISO-8859-1", TCodePage::Utf8},
      {"", "de_DE.ISO-8859-1", "C.UTF-8", TCodePage::Latin1},
      {nullptr, "", "de_DE.ISO8859-1", TCodePage::Latin1},
      {nullptr, "C.UTF-8", "de_DE.ISO-8859-1", TCodePage::Utf8},
  };
  for (const Case& c : cases) {
    // Streaming a null char pointer is undefined, so "-" is printed for an unset variable.
    EXPECT_EQ(CodePageOfLocale(c.lcAll, c.lcCtype, c.lang), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST_F(CodePageTest, SetSystemCodePageOverridesTheLocale) {
  SetSystemCodePage(TCodePage::Latin1);
  EXPECT_EQ(SystemCodePage(), TCodePage::Latin1);
  SetSystemCodePage(TCodePage::Utf8);
  EXPECT_EQ(SystemCodePage(), TCodePage::Utf8);
}

TEST_F(CodePageTest, Latin1AndUtf8MapEveryLatin1Character) {
  SetSystemCodePage(TCodePage::Latin1);
  struct Case {
    // Strings rather than char pointers, so that the case with a zero byte keeps its length of 3.
    // Literals are split after "\xDF" because a hex escape would swallow the following "e".
    std::string latin1, utf8;
  } const cases[] = {
      {"", ""},
      {"plain ASCII ~", "plain ASCII ~"},
      {"\xE4", "\xC3\xA4"}, // ä
      {"Stra\xDF"
       "e",
       "Stra\xC3\x9F"
       "e"}, // ß
      {"\x80\xA0\xBF\xC0\xFF", "\xC2\x80\xC2\xA0\xC2\xBF\xC3\x80\xC3\xBF"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemToUtf8(c.latin1), c.utf8);
    EXPECT_EQ(Utf8ToSystem(c.utf8), c.latin1);
  }
  // Every byte survives the way there and back.
  std::string all;
  // The counter is an int: an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  EXPECT_EQ(Utf8ToSystem(SystemToUtf8(all)), all);
}

TEST_F(CodePageTest, Utf8ThatLatin1CannotHoldBecomesQuestionMarks) {
  SetSystemCodePage(TCodePage::Latin1);
  struct Case {
    std::string utf8, latin1;
  } const cases[] = {
      {"\xE2\x82\xAC 5", "? 5"},     // € is above U+00FF
      {"\xC4\x80", "?"},             // U+0100, the first one too high
      {"a\xF0\x9F\x98\x80z", "a?z"}, // outside the BMP
      {"\xC3", "?"},                 // cut short at the end
      {"\xC3(", "?("},               // cut short by an ASCII byte, which is kept
      {"\xE2\x82"
       "A",
       "?A"}, // one mark for the cut piece
      {"\xF0\x9F\x98", "?"},
      {"\x80", "?"},      // continuation byte without a lead
      {"\xC0\x80", "??"}, // overlong forms
      {"\xE0\x80\x80", "???"},
      {"\xED\xA0\x80", "???"},      // surrogate
      {"\xF4\x90\x80\x80", "????"}, // beyond U+10FFFF
      {"\xFF\xFE", "??"},
      {"\xC3\xA4\xC3", "\xE4?"},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the broken bytes, which would garble the message if written raw.
    EXPECT_EQ(Utf8ToSystem(c.utf8), c.latin1) << testing::PrintToString(c.utf8);
  }
}

TEST_F(CodePageTest, Utf8SystemKeepsEveryByte) {
  SetSystemCodePage(TCodePage::Utf8);
  // Malformed text is included on purpose: with Utf8 on both sides nothing is checked or replaced
  // by question marks.
  for (const std::string text :
       {"plain", "\xC3\xA4\xE2\x82\xAC", "\xE4 not UTF-8 \xC3", "\xFF\x80"}) {
    EXPECT_EQ(SystemToUtf8(text), text);
    EXPECT_EQ(Utf8ToSystem(text), text);
  }
}

} // namespace
} // namespace orvani
