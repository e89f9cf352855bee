// The command line's information requests.
#include "app/commandline.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

// Checks InformationRequest's answers: "--version" is answered even with "--help" after it, an
// address before "--help" does not hide it, and an empty list or single-dash "-version" gives
// nothing.
TEST(CommandLine, HelpAndVersionAreAnsweredAndAnythingElseStarts) {
  EXPECT_EQ(InformationRequest({"--version"}), "Orvani 0.7 (02.12.2026)\n");
  EXPECT_EQ(InformationRequest({"http://x", "--help"}), HelpText());
  EXPECT_EQ(InformationRequest({"--version", "--help"}), "Orvani 0.7 (02.12.2026)\n");
  EXPECT_EQ(InformationRequest({}), std::nullopt);
  EXPECT_EQ(InformationRequest({"http://x", "WRPSERVER=http://s", "-version"}), std::nullopt);
}

} // namespace
} // namespace orvani
