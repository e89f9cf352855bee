/*
 * Checks the events that key names and typed text turn into. They come in pairs, down then up: a
 * known name gives one pair, and text gives one pair per character. The two functions meet at line
 * ends, where typing must yield the same pair as the named Enter key.
 */
#include "render/keyinput.h"

#include <gtest/gtest.h>

namespace orvani::render {
namespace {

TEST(KeyEvents, NamedKeysGoDownAndUpWithTheirCodes) {
  const struct {
    const char* Key;
    int Code;
    // Of these keys only Enter produces text, so it alone goes down as keyDown; the others use
    // rawKeyDown and carry no text field.
    const char* DownType;
    const char* Text;
  } cases[] = {{"Enter", 13, "keyDown", "\r"},           {"Backspace", 8, "rawKeyDown", nullptr},
               {"ArrowUp", 38, "rawKeyDown", nullptr},   {"ArrowDown", 40, "rawKeyDown", nullptr},
               {"ArrowLeft", 37, "rawKeyDown", nullptr}, {"ArrowRight", 39, "rawKeyDown", nullptr}};
  for (const auto& c : cases) {
    const std::vector<TJson> events = KeyEvents(c.Key);
    ASSERT_EQ(events.size(), 2u) << c.Key;
    EXPECT_EQ(events[0]["type"], c.DownType) << c.Key;
    EXPECT_EQ(events[1]["type"], "keyUp") << c.Key;
    for (const TJson& e : events) {
      EXPECT_EQ(e["key"], c.Key);
      EXPECT_EQ(e["windowsVirtualKeyCode"], c.Code) << c.Key;
      EXPECT_FALSE(e.contains("text") && e["type"] == "keyUp");
    }
    EXPECT_EQ(events[0].contains("text"), c.Text != nullptr) << c.Key;
    if (c.Text != nullptr) {
      EXPECT_EQ(events[0]["text"], c.Text);
    }
  }
  // A name without a known key gives an empty list, not an error.
  EXPECT_TRUE(KeyEvents("F13").empty());
  EXPECT_TRUE(KeyEvents("").empty());
}

TEST(TypingEvents, EachCharacterOnceAndLineEndsAsTheEnterKey) {
  // "a", a two-byte "ä", a three-byte "€", a line end, and a broken byte standing for itself.
  const std::string text = "a\xC3\xA4\xE2\x82\xAC\n\xFF";
  const std::vector<TJson> events = TypingEvents(text);
  // Five characters of two events each: 0 to 5 for the three letters and signs, 6 and 7 for the
  // line end, 8 and 9 for the broken byte.
  ASSERT_EQ(events.size(), 10u);
  const std::vector<std::string> typed = {"a", "\xC3\xA4", "\xE2\x82\xAC"};
  for (size_t i = 0; i < typed.size(); ++i) {
    EXPECT_EQ(events[2 * i]["type"], "keyDown");
    EXPECT_EQ(events[2 * i]["text"], typed[i]);
    EXPECT_EQ(events[2 * i + 1]["type"], "keyUp");
    EXPECT_EQ(events[2 * i + 1]["key"], typed[i]);
  }
  EXPECT_EQ(events[6], KeyEvents("Enter")[0]);
  EXPECT_EQ(events[7], KeyEvents("Enter")[1]);
  EXPECT_EQ(events[8]["key"].get<std::string>(), "\xFF");
  // A sequence cut short at the end is one character, not a read past the end.
  const std::vector<TJson> cut = TypingEvents("b\xE2\x82");
  // "b" takes events 0 and 1; the two bytes left of a three-byte sequence share events 2 and 3.
  ASSERT_EQ(cut.size(), 4u);
  EXPECT_EQ(cut[2]["text"].get<std::string>(), "\xE2\x82");
}

} // namespace
} // namespace orvani::render
