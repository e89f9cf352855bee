#include "downloads/pageoffer.h"

#include <gtest/gtest.h>

#include <string>

namespace orvani {
namespace {

struct FileNameCase {
  std::string input;
  std::string expected;
};

TEST(MakeFileNameTest, CleansSuggestedNames) {
  const FileNameCase cases[] = {
      {"my file (v1.2).zip", "my_file_v1.2.zip"},
      {"\xC3\xA9\xC3\xA0\xC3\xBC", "NewFile"},  // only accented letters
      {"", "NewFile"},
      {"a-b,c;d", "abcd"},                    // dashes and punctuation are dropped
      {"x\ty\nz\x7f", "xyz"},                 // control characters are dropped
      {"  ", "__"},                           // blanks alone still make a name
      {"../etc/passwd", "..etcpasswd"},       // separators never survive
      {"Name_09.AZaz", "Name_09.AZaz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeFileName(c.input), c.expected) << "input: " << c.input;
  }
}

}  // namespace
}  // namespace orvani
