/*
 * Checks how a safe starting name for a download is made, either from a suggested name or from a
 * link. Both tests run a table of inputs through one function and compare the result.
 */
#include "downloads/pageoffer.h"

#include <gtest/gtest.h>

#include <string>

namespace orvani {
namespace {

struct FileNameCase {
  std::string input;
  std::string expected;
};

// ASCII letters, digits, dots and underscores are kept, a blank becomes an underscore and the rest
// is dropped. "NewFile" stands in when nothing is left.
TEST(MakeFileNameTest, CleansSuggestedNames) {
  const FileNameCase cases[] = {
      {"my file (v1.2).zip", "my_file_v1.2.zip"},
      {"\xC3\xA9\xC3\xA0\xC3\xBC", "NewFile"}, // only accented letters
      {"", "NewFile"},
      {"a-b,c;d", "abcd"},              // dashes and punctuation are dropped
      {"x\ty\nz\x7f", "xyz"},           // control characters are dropped
      {"  ", "__"},                     // blanks alone still make a name
      {"../etc/passwd", "..etcpasswd"}, // separators never survive
      {"Name_09.AZaz", "Name_09.AZaz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeFileName(c.input), c.expected) << "input: " << c.input;
  }
}

// Both "/" and "\" end a path piece. A stem of 30 characters is cut to 25, up to "y", and ".tar"
// is put back.
TEST(LinkStartingNameTest, TakesLastComponentAndShortensLongNames) {
  const FileNameCase cases[] = {
      {"http://h.example/dir/file name.zip", "file_name.zip"},
      {"http://h.example/a\\b.txt", "b.txt"},
      {"http://h.example/", "NewFile"},
      {"http://h.example/abcdefghijklmnopqrstuvwxyz0123.tar", "abcdefghijklmnopqrstuvwxy.tar"},
      {"http://h.example/abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxy"},
      {"http://h.example/abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy"}, // 25 kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinkStartingName(c.input), c.expected) << "link: " << c.input;
  }
}

} // namespace
} // namespace orvani
