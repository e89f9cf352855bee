// The settings window's rules: number fields, colour entries, the colour-choice rule, the language
// list, drawer parts and the requesters of the external programs.
#include "settings/prefswinlogic.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

// Too large a number is clamped to 2147483647, unlike IniTextToInteger, which refuses it. Leading
// zeros do not change the base: "000800" is 800.
TEST(PrefsWinLogic, FieldNumberReadsDigitsEmptyIsZeroHugeSaturates) {
  EXPECT_EQ(FieldNumber(""), 0);
  EXPECT_EQ(FieldNumber("0"), 0);
  EXPECT_EQ(FieldNumber("640"), 640);
  EXPECT_EQ(FieldNumber("000800"), 800);
  EXPECT_EQ(FieldNumber("2147483647"), 2147483647);
  EXPECT_EQ(FieldNumber("99999999999999999999"), 2147483647);
}

TEST(PrefsWinLogic, ColorsOnlyForGifAndIff) {
  const struct {
    int32_t format;
    bool enabled;
  } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {-1, false}, {4, false}};
  for (const auto& c : cases)
    EXPECT_EQ(ColorsEnabled(c.format), c.enabled) << c.format;
  // Of the three size modes, 1 is the one with a value of its own, so its number field alone can
  // be edited.
  EXPECT_TRUE(SizeFieldEnabled(1));
  EXPECT_FALSE(SizeFieldEnabled(0));
  EXPECT_FALSE(SizeFieldEnabled(2));
}

// 96 is 32 away from both 64 and 128 and takes the earlier entry, 5; 97 is nearer to 128 and takes
// 6. In the same way 236 lies 20 from both 216 and 256 and takes entry 7.
TEST(PrefsWinLogic, NearestColorEntryPrefersTheEarlierOnATie) {
  const struct {
    int32_t stored;
    std::optional<std::size_t> entry;
  } cases[] = {
      {64, 5},
      {96, 5},
      {97, 6},
      {2, 0},
      {0, 0},
      {3, 0},
      {216, 7},
      {236, 7},
      {237, 8},
      {100000, 8},
      {-40, 0}, // nearer to 2 than to -100
      {-51, std::nullopt},
      {-100, std::nullopt},
      {-2000000000, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NearestColorEntry(c.stored), c.entry) << c.stored;
}

TEST(PrefsWinLogic, ColorCountOfEntryKeepsTheCountOutsideTheEntries) {
  EXPECT_EQ(ColorCountOfEntry(0, 64), 2);
  EXPECT_EQ(ColorCountOfEntry(7, 64), 216);
  EXPECT_EQ(ColorCountOfEntry(8, 64), 256);
  // The entries run from 0 to 8. Index 9 names none, so the count passed as second argument comes
  // back unchanged.
  EXPECT_EQ(ColorCountOfEntry(9, 64), 64);
}

TEST(PrefsWinLogic, LanguageChoiceEntriesAndActions) {
  const std::vector<std::string>& entries = LanguageEntries();
  // Entry 0 is the caption and entry 21 clears the list, which leaves 1 to 20 for the languages.
  // The action checks below test both edges and the first index past the end.
  ASSERT_EQ(entries.size(), 22u);
  EXPECT_EQ(entries.front(), "Add Language");
  EXPECT_EQ(entries[1], "Czech - cz");
  EXPECT_EQ(entries[7], "German - de");
  EXPECT_EQ(entries[20], "Ukrainian - uk");
  EXPECT_EQ(entries.back(), "Clear Languages");
  EXPECT_EQ(LanguageActionOf(0), TLanguageAction::Nothing);
  EXPECT_EQ(LanguageActionOf(1), TLanguageAction::Add);
  EXPECT_EQ(LanguageActionOf(20), TLanguageAction::Add);
  EXPECT_EQ(LanguageActionOf(21), TLanguageAction::Clear);
  EXPECT_EQ(LanguageActionOf(22), TLanguageAction::Nothing);
  EXPECT_EQ(LanguageCode("German - de"), "de");
  EXPECT_EQ(LanguageCode("Czech - cz"), "cz");
}

// Blanks and tabs are stripped at the ends of the list but kept inside: "\ten, fr\t" becomes "en,
// fr,de". A list of blanks counts as empty and gets no leading comma, and a code already present
// is added again.
TEST(PrefsWinLogic, AddLanguageCodeTrimsTheListAndRepeatsCodes) {
  const struct {
    const char* list;
    const char* result;
  } cases[] = {
      {"", "de"},      {"   ", "de"},         {" en ", "en,de"},
      {"en", "en,de"}, {"en,de", "en,de,de"}, {"\ten, fr\t", "en, fr,de"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AddLanguageCode(c.list, "de"), c.result) << c.list;
}

// The part before the last separator is the drawer. A colon stays with it, while a slash is
// dropped unless it is the root itself: "Work:Kinevo" gives "Work:", "/kinevo" gives "/".
TEST(PrefsWinLogic, DrawerPart) {
  const struct {
    const char* path;
    const char* drawer;
  } cases[] = {
      {"", ""},
      {"Kinevo", ""},
      {"Work:Kinevo", "Work:"},
      {"Work:a/Kinevo", "Work:a"},
      {"/usr/bin/kinevo", "/usr/bin"},
      {"/kinevo", "/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DrawerPart(c.path), c.drawer) << c.path;
}

TEST(PrefsWinLogic, RequestersOfTheExternalProgramsAndTheDrawer) {
  const TFileRequest kinevo = ProgramRequest(TExternalProgram::Kinevo, "/opt/kinevo/Kinevo");
  EXPECT_EQ(kinevo.Title, "Choose Kinevo executable");
  EXPECT_EQ(kinevo.Drawer, "/opt/kinevo");
  EXPECT_EQ(kinevo.Name, "Kinevo");
  EXPECT_EQ(kinevo.Pattern, "Kinevo#?");
  EXPECT_FALSE(kinevo.DrawersOnly);
  // An empty path has no file name to offer, so the requester suggests the program's usual name
  // and leaves the drawer empty.
  const TFileRequest terravue = ProgramRequest(TExternalProgram::Terravue, "");
  EXPECT_EQ(terravue.Title, "Choose MUITerravue executable");
  EXPECT_EQ(terravue.Drawer, "");
  EXPECT_EQ(terravue.Name, "MUITerravue");
  EXPECT_EQ(terravue.Pattern, "#?Terravue#?");
  const TFileRequest drawer = DownloadDrawerRequest("RAM:");
  EXPECT_EQ(drawer.Title, "Choose default download location");
  EXPECT_EQ(drawer.Drawer, "RAM:");
  EXPECT_TRUE(drawer.DrawersOnly);
}

} // namespace
} // namespace orvani
