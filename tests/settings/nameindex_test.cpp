// The name index of the settings store: names found without regard to ASCII case, absent names,
// and every name still found after the table has grown many times.
#include "settings/nameindex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvani {
namespace {

TEST(NameIndex, FindsEveryNameWithoutRegardToCase) {
  std::vector<std::string> names;
  TNameIndex index;
  auto nameOf = [&names](std::size_t item) { return std::string_view(names[item]); };
  EXPECT_EQ(index.Find("anything", nameOf), -1); // empty
  for (int i = 0; i < 50000; ++i) {
    names.push_back("Key" + std::to_string(i));
    index.Add(names.back(), names.size() - 1, nameOf);
  }
  for (int i = 0; i < 50000; i += 7) {
    EXPECT_EQ(index.Find("KEY" + std::to_string(i), nameOf), i);
    EXPECT_EQ(index.Find("key" + std::to_string(i), nameOf), i);
  }
  EXPECT_EQ(index.Find("Key50000", nameOf), -1);
  EXPECT_EQ(index.Find("Key", nameOf), -1);
  EXPECT_EQ(index.Find("", nameOf), -1);
  // Only ASCII letters fold: bytes above 127 must match exactly.
  names.push_back("\xC4nderung");
  index.Add(names.back(), names.size() - 1, nameOf);
  EXPECT_EQ(index.Find("\xC4NDERUNG", nameOf), 50000);
  EXPECT_EQ(index.Find("\xE4nderung", nameOf), -1);
}

} // namespace
} // namespace orvani
