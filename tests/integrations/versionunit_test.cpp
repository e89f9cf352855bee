// Version records: reading, writing and the comparison with the program's own version.
#include "integrations/versionunit.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(VersionUnit, ReadsVersionTexts) {
  struct TCase {
    const char* text;
    TVerRec expected;
  };
  const TCase cases[] = {
      {"0.8.1", {0, 8, 1}},
      {"1.2", {1, -1, -1}}, // the minor part counts only when a second "." follows
      {"", {-1, -1, -1}},
      {"7", {-1, -1, -1}},
      {"1.x.2", {1, -1, 2}},
      {"10.20.30", {10, 20, 30}},
      {"1.2.3.4", {1, 2, -1}}, // "3.4" is no integer
      {"x.2.3", {-1, 2, 3}},
      {"1..3", {1, -1, 3}},
      {"0.9.0 ", {0, 9, -1}},
      {"-1.2.3", {-1, 2, 3}},
      {"99999999999.1.1", {-1, 1, 1}}, // beyond 32 bits
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(GetVersionFromString(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(VersionUnit, WritesVersions) {
  EXPECT_EQ(VerRecToStr(InternalVersion), "0.7.3");
  EXPECT_EQ(VerRecToStr({1, -1, -1}), "1.-1.-1");
  EXPECT_EQ(VerRecToStr({12, 0, 345}), "12.0.345");
}

TEST(VersionUnit, NeedsAnUpdateOnlyForANewerVersion) {
  ASSERT_EQ(InternalVersion, (TVerRec{0, 7, 3}));
  struct TCase {
    TVerRec v;
    bool need;
  };
  const TCase cases[] = {
      {{0, 7, 4}, true},  {{1, 0, 0}, true},   {{0, 8, 0}, true},     {{0, 7, 3}, false},
      {{0, 6, 9}, false}, {{0, 7, -1}, false}, {{-1, -1, -1}, false}, {{0, 7, 2}, false},
      {{0, 8, -1}, true}, // a two-part 0.8 is still above 0.7.x
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(NeedUpate(c.v), c.need) << VerRecToStr(c.v);
  }
}

} // namespace
} // namespace orvani
