/*
 * Checks the parsing of server command-line options: numbers must be whole and in range, and a
 * value may be joined to its name or follow as the next argument.
 */
#include "platform/os/serveroptions.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(ServerOptions, NumbersAreWholeAndWithinTheirRange) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"8080", true, 8080},   {"+7", true, 7},           {"0", true, 0},
      {"65535", true, 65535}, {"65536", false, 0},       {"-1", false, 0},
      {"", false, 0},         {"12a", false, 0},         {" 1", false, 0},
      {"1.5", false, 0},      {"99999999999", false, 0}, {"+", false, 0},
  };
  for (const Case& c : cases) {
    // Lies outside the range 0 to 65535, so it can only remain if a refused text left the output
    // alone.
    int out = -42;
    EXPECT_EQ(ReadNumberOption(c.text, 0, 65535, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : -42) << c.text; // untouched when refused
  }
}

TEST(ServerOptions, ValuesComeJoinedOrAsTheNextArgument) {
  const std::vector<std::string> arguments = {"--port=80", "--listen", "0.0.0.0", "--token"};
  size_t i = 0;
  std::string name, value;
  ASSERT_TRUE(TakeNameAndValue(arguments, i, name, value));
  EXPECT_EQ(name, "--port");
  EXPECT_EQ(value, "80");
  EXPECT_EQ(i, 0u);
  i = 1;
  ASSERT_TRUE(TakeNameAndValue(arguments, i, name, value));
  EXPECT_EQ(name, "--listen");
  EXPECT_EQ(value, "0.0.0.0");
  EXPECT_EQ(i, 2u); // moved onto the value
  // The last argument has no value after it, so the call fails, but the name is still filled in
  // and a caller can report it.
  i = 3;
  EXPECT_FALSE(TakeNameAndValue(arguments, i, name, value));
  EXPECT_EQ(name, "--token");
}

} // namespace
} // namespace orvani
