// Tool types from the tool-types file and from NAME=VALUE arguments.
#include "platform/os/tooltypes.h"

#include "support/scopedenv.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

using test::TScopedEnv;
using test::TScratchDir;
using Strings = std::vector<std::string>;

// Puts "orvani" in the place of the program name, argv[0], so that the given strings become the
// arguments proper. The pointer array lives only as long as this call.
void SetArguments(const Strings& arguments) {
  std::vector<const char*> argv{"orvani"};
  for (const std::string& a : arguments) {
    argv.push_back(a.c_str());
  }
  SetProgramArguments(static_cast<int>(argv.size()), argv.data());
}

class ToolTypesTest : public testing::Test {
protected:
  // The arguments are state outside the fixture that GetDiskObject reads, so they are emptied here
  // and again in the destructor. Otherwise one test's arguments would turn up in the next test's
  // icon.
  ToolTypesTest() : home_("ORVANI_HOME", drawer_.Path()) { SetArguments({}); }
  ~ToolTypesTest() override { SetArguments({}); }
  void WriteToolTypes(const std::string& content) {
    drawer_.WriteFile("Orvani.tooltypes", content);
  }

  // Must stay above home_: members are built in declaration order, and home_ takes its value from
  // drawer_.Path().
  TScratchDir drawer_;
  TScopedEnv home_;
};

TEST_F(ToolTypesTest, FileLinesAreTheToolTypes) {
  // Carriage returns are cut off, empty and space-only lines are dropped, and the last line counts
  // without a line feed.
  WriteToolTypes("WRPSERVER=http://wrp.example:8080\r\n\r\n  \nWRPTOKEN=abc\nDONOTWAIT\nUSESSL=NO");
  auto icon = GetDiskObject();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->ToolTypes, (Strings{"WRPSERVER=http://wrp.example:8080", "WRPTOKEN=abc",
                                      "DONOTWAIT", "USESSL=NO"}));
  EXPECT_EQ(FindToolType(icon->ToolTypes, "wrpserver"), "http://wrp.example:8080");
}

TEST_F(ToolTypesTest, AnEmptyFileIsAnIconWithoutToolTypes) {
  WriteToolTypes("");
  auto icon = GetDiskObject();
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->ToolTypes.empty());
}

TEST_F(ToolTypesTest, ArgumentsComeBeforeTheFileAndOverrideIt) {
  WriteToolTypes("WRPSERVER=http://from.file\nWRPTOKEN=filetoken\n");
  // The page address holds "=" as well, but the text before its first "=" is no plain name, so it
  // stays out of the icon's list.
  SetArguments({"http://page.example/?q=a=b", "WRPSERVER=http://from.argument"});
  EXPECT_EQ(ProgramArguments(),
            (Strings{"http://page.example/?q=a=b", "WRPSERVER=http://from.argument"}));
  auto icon = GetDiskObject();
  ASSERT_TRUE(icon);
  // Overriding removes nothing: both WRPSERVER entries stay in the list, and the lookup takes the
  // first.
  EXPECT_EQ(icon->ToolTypes, (Strings{"WRPSERVER=http://from.argument",
                                      "WRPSERVER=http://from.file", "WRPTOKEN=filetoken"}));
  EXPECT_EQ(FindToolType(icon->ToolTypes, "WRPSERVER"), "http://from.argument");
  EXPECT_EQ(FindToolType(icon->ToolTypes, "WRPTOKEN"), "filetoken");
}

// Two entries of one name in one source: the first counts, as in an icon's tool-type list.
TEST_F(ToolTypesTest, OfTwoEntriesOfOneNameTheFirstWins) {
  WriteToolTypes("WRPSERVER=http://first.file\nWRPSERVER=http://second.file\n");
  auto icon = GetDiskObject();
  ASSERT_TRUE(icon);
  EXPECT_EQ(FindToolType(icon->ToolTypes, "WRPSERVER"), "http://first.file");
  SetArguments({"WRPSERVER=http://first.argument", "wrpserver=http://second.argument"});
  icon = GetDiskObject();
  ASSERT_TRUE(icon);
  EXPECT_EQ(FindToolType(icon->ToolTypes, "WRPSERVER"), "http://first.argument");
}

TEST_F(ToolTypesTest, WithoutFileOnlyPlainNameArgumentsMakeAnIcon) {
  // A name is a letter or underscore followed by letters, digits or underscores, and "=" must come
  // right after it. The value may be empty, as in "a1_B=".
  struct Case {
    std::string argument;
    bool isToolType;
  } const cases[] = {
      {"WRPSERVER=http://x", true},
      {"_x=1", true},
      {"a1_B=", true},
      {"http://x?a=b", false},
      {"1A=x", false},
      {"=x", false},
      {"NAME", false},
      {"NA-ME=x", false},
      {"a b=c", false},
      {"", false},
  };
  // With neither file nor arguments there is no icon at all, unlike the empty file above, which
  // gives an icon with an empty list.
  EXPECT_FALSE(GetDiskObject());
  for (const Case& c : cases) {
    SetArguments({c.argument});
    auto icon = GetDiskObject();
    EXPECT_EQ(icon != nullptr, c.isToolType) << c.argument;
    if (icon) {
      EXPECT_EQ(icon->ToolTypes, Strings{c.argument});
    }
  }
}

TEST(FindToolTypeTest, MatchesWholeNamesWithoutRegardToCase) {
  // "A=b=c" splits at its first "=". An entry without "=" is found with an empty value, which
  // differs from nullopt for a name that is absent.
  const Strings toolTypes{"WRPServer=first", "USESSL=no", "WRPSERVER=second",
                          "A=b=c",           "DONOTWAIT", "WRPSERVERX=other"};
  struct Case {
    std::string name;
    std::optional<std::string> value;
  } const cases[] = {
      {"wrpserver", "first"},     {"UseSSL", "no"},      {"a", "b=c"},       {"donotwait", ""},
      {"WRPTOKEN", std::nullopt}, {"WRP", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindToolType(toolTypes, c.name), c.value) << c.name;
  }
  EXPECT_EQ(FindToolType({}, "WRPSERVER"), std::nullopt);
}

} // namespace
} // namespace orvani
