// The settings store: defaults, value kinds, reading rules, cached writes and the atomic rewrite.
#include "settings/inifile.h"
#include "settings/prefsunit.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "support/scratchdir.h"
#include "support/wholefile.h"

namespace orvani {
namespace {

using test::ReadWholeFile;
using test::TScratchDir;
using test::WriteWholeFile;

// The expected files lie in the source tree's test data, whose path comes from the build as
// ORVANI_TEST_DATA_DIR.
std::string Golden(const std::string& name) {
  return ReadWholeFile(std::string(ORVANI_TEST_DATA_DIR) + "/settings/" + name);
}

// Names of the files in a directory, to see that no temporary file was left behind.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order, so the names are sorted to make comparison with a
  // fixed list possible.
  std::sort(names.begin(), names.end());
  return names;
}

class PrefsTest : public ::testing::Test {
protected:
  TScratchDir drawer;
  // Built from drawer, so it must be declared after it. The file itself does not exist until a
  // test writes it or a store is updated or destroyed.
  std::string file = drawer / "Orvani.ini";
};

TEST_F(PrefsTest, MissingFileGivesEveryDefault) {
  TGeneralPrefs prefs(file);
  EXPECT_FALSE(prefs.GetAutoHideScroll());
  EXPECT_FALSE(prefs.GetHideStatus());
  EXPECT_FALSE(prefs.GetRecordHistory());
  EXPECT_EQ(prefs.GetLanguages(), "en");
  EXPECT_EQ(prefs.GetTranslateLang(), "");
  EXPECT_EQ(prefs.GetDefaultSearch(), 0);
  EXPECT_EQ(prefs.GetWidthMode(), 0);
  EXPECT_EQ(prefs.GetWidthValue(), 600);
  EXPECT_EQ(prefs.GetHeightMode(), 0);
  EXPECT_EQ(prefs.GetHeightValue(), 500);
  EXPECT_EQ(prefs.GetFormat(), 0); // PNG on a truecolour desktop
  EXPECT_EQ(prefs.GetNumColors(), 64);
  EXPECT_TRUE(prefs.GetMovePosUrl());
  EXPECT_TRUE(prefs.GetSendKeysAsTyped());
  EXPECT_EQ(prefs.GetZoom(), "1");
  EXPECT_EQ(prefs.GetDownloadDir(), "RAM:");
  EXPECT_EQ(prefs.GetKinevoPath(), "");
  EXPECT_EQ(prefs.GetTerravuePath(), "");
  EXPECT_EQ(prefs.GetSECount(), -1);
  EXPECT_EQ(prefs.GetSearchEngine(0), "");
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written at creation";
}

TEST_F(PrefsTest, CreationAndSettingWriteNothingUntilUpdateFile) {
  // The store writes "Name=value" lines, with an empty line between sections. This text is already
  // in that form, so the comparison after UpdateFile shows the changed value and the added section
  // alone.
  const std::string original = "[Page]\nWidthMode=1\n";
  WriteWholeFile(file, original);
  TGeneralPrefs prefs(file);
  prefs.SetWidthMode(2);
  prefs.SetLanguages("de");
  EXPECT_EQ(ReadWholeFile(file), original);
  EXPECT_EQ(prefs.GetWidthMode(), 2);
  prefs.UpdateFile();
  // WidthMode is replaced where it stood. [General] was not in the file, so it is added behind the
  // existing section after an empty line.
  EXPECT_EQ(ReadWholeFile(file), "[Page]\nWidthMode=2\n\n[General]\nLanguages=de\n");
}

TEST_F(PrefsTest, EverySetterIsReadBackAtOnce) {
  TGeneralPrefs prefs(file);
  prefs.SetAutoHideScroll(true);
  prefs.SetHideStatus(true);
  prefs.SetRecordHistory(true);
  prefs.SetLanguages("de,en");
  prefs.SetTranslateLang("fr");
  prefs.SetDefaultSearch(4);
  prefs.SetWidthMode(1);
  prefs.SetWidthValue(0); // the store checks no ranges
  prefs.SetHeightMode(7);
  prefs.SetHeightValue(-3);
  prefs.SetFormat(0);
  prefs.SetNumColors(256);
  prefs.SetMovePosUrl(false);
  prefs.SetZoom("1.3");
  prefs.SetDownloadDir("");
  prefs.SetKinevoPath("Work:Kinevo");
  prefs.SetTerravuePath("Work:Terravue");
  prefs.SetSECount(0);
  // Engine 12 is stored although the count was just set to 0: count and entries are independent,
  // and keeping them in step is left to the caller. An index never set, such as 1 below, reads as
  // an empty string.
  prefs.SetSearchEngine(12, "A\tb\tc");
  EXPECT_TRUE(prefs.GetAutoHideScroll());
  EXPECT_TRUE(prefs.GetHideStatus());
  EXPECT_TRUE(prefs.GetRecordHistory());
  EXPECT_EQ(prefs.GetLanguages(), "de,en");
  EXPECT_EQ(prefs.GetTranslateLang(), "fr");
  EXPECT_EQ(prefs.GetDefaultSearch(), 4);
  EXPECT_EQ(prefs.GetWidthMode(), 1);
  EXPECT_EQ(prefs.GetWidthValue(), 0);
  EXPECT_EQ(prefs.GetHeightMode(), 7);
  EXPECT_EQ(prefs.GetHeightValue(), -3);
  EXPECT_EQ(prefs.GetFormat(), 0);
  EXPECT_EQ(prefs.GetNumColors(), 256);
  EXPECT_FALSE(prefs.GetMovePosUrl());
  EXPECT_EQ(prefs.GetZoom(), "1.3");
  EXPECT_EQ(prefs.GetDownloadDir(), "");
  EXPECT_EQ(prefs.GetKinevoPath(), "Work:Kinevo");
  EXPECT_EQ(prefs.GetTerravuePath(), "Work:Terravue");
  EXPECT_EQ(prefs.GetSECount(), 0);
  EXPECT_EQ(prefs.GetSearchEngine(12), "A\tb\tc");
  EXPECT_EQ(prefs.GetSearchEngine(1), "");
}

// The same text is stored under three keys, to show that its meaning depends on the kind of flag
// and on that flag's default.
struct TStoredCase {
  std::string stored;  // the line's value in the file; "<missing>" leaves the key out
  bool hideStatus;     // flag, default false
  bool mouseMoveUrl;   // flag, default true
  bool autoHideScroll; // integer flag, default false
};

// Found by GoogleTest through the type's namespace when it prints a parameter. Without it a
// failing case would be shown as raw bytes.
void PrintTo(const TStoredCase& c, std::ostream* out) {
  *out << '"' << c.stored << '"';
}

class FlagRules : public PrefsTest, public ::testing::WithParamInterface<TStoredCase> {};

TEST_P(FlagRules, FlagsAndIntegerFlagsReadAsTheirKindSays) {
  const TStoredCase& c = GetParam();
  // For "<missing>" no file is written at all. The constructor accepts that, and each flag then
  // has its default.
  if (c.stored != "<missing>") {
    WriteWholeFile(file, "[General]\nHideStatus=" + c.stored + "\nAutoHideScroll=" + c.stored +
                             "\n[Page]\nMouseMoveUrl=" + c.stored + "\n");
  }
  TGeneralPrefs prefs(file);
  EXPECT_EQ(prefs.GetHideStatus(), c.hideStatus);
  EXPECT_EQ(prefs.GetMovePosUrl(), c.mouseMoveUrl);
  EXPECT_EQ(prefs.GetAutoHideScroll(), c.autoHideScroll);
}

// A plain flag looks at the first character, an integer flag at the whole number. "2" is therefore
// false for the first kind and true for the second. "1x" is true for the first, but is no number,
// so the integer flag falls back to false. "yes" makes MouseMoveUrl false although its default is
// true: the default applies to missing or empty values, not to unknown text.
INSTANTIATE_TEST_SUITE_P(
    Values, FlagRules,
    ::testing::Values(TStoredCase{"<missing>", false, true, false},
                      TStoredCase{"", false, true, false}, // empty: the default
                      TStoredCase{"1", true, true, true}, TStoredCase{"0", false, false, false},
                      TStoredCase{"yes", false, false, false}, // text not beginning with "1"
                      TStoredCase{"2", false, false, true},    // any non-zero number
                      TStoredCase{"-1", false, false, true}, TStoredCase{"10", true, true, true},
                      TStoredCase{"1x", true, true, false}, // no number: the default
                      TStoredCase{"  1  ", true, true, true}));

// The fallback -9 is the correct reading of none of the texts, so a result of -9 always means the
// text was refused. Numbers just outside 32 bits are refused, not clamped: 2147483647 is read,
// 2147483648 gives -9.
TEST(IniTextToInteger, DecimalNumbersOnly) {
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {{"0", 0},
               {"42", 42},
               {"-5", -5},
               {"+7", 7},
               {"", -9},
               {"abc", -9},
               {"12abc", -9},
               {"1.5", -9},
               {"0x10", -9},
               {"+-1", -9},
               {"-", -9},
               {"+", -9},
               {"2147483647", 2147483647},
               {"-2147483648", INT32_MIN},
               {"2147483648", -9},
               {"99999999999", -9}};
  for (const auto& c : cases) {
    EXPECT_EQ(IniTextToInteger(c.text, -9), c.expected) << '"' << c.text << '"';
  }
}

TEST_F(PrefsTest, ReadsNamesWithoutCaseAndStripsBlanksAndControls) {
  // The file is copied into the scratch drawer because the store writes when destroyed; working on
  // the golden file directly would change the test data.
  WriteWholeFile(file, Golden("messy.ini"));
  TGeneralPrefs prefs(file);
  EXPECT_FALSE(prefs.GetHideStatus());    // " yes"
  EXPECT_TRUE(prefs.GetAutoHideScroll()); // "AUTOHIDESCROLL=2"
  EXPECT_EQ(prefs.GetLanguages(), "de,en");
  EXPECT_TRUE(prefs.GetRecordHistory()); // in a second "[General]" further down
  // With repeated names the first entry counts, while a repeated section is merged: RecordHistory
  // above is found although it stands in the second [General].
  EXPECT_EQ(prefs.GetWidthMode(), 1);    // the first of two entries with that name
  EXPECT_EQ(prefs.GetWidthValue(), 600); // "abc"
  EXPECT_EQ(prefs.GetZoom(), "0.9");     // a control character at the end is stripped
  EXPECT_EQ(prefs.GetDownloadDir(), "Work:Downloads/My Files");
  EXPECT_EQ(prefs.GetSECount(), 2);
}

TEST_F(PrefsTest, UpdateFileWritesTheExpectedBytes) {
  WriteWholeFile(file, Golden("messy.ini"));
  {
    TGeneralPrefs prefs(file);
    // The four setters touch values in different parts of the messy file, so the byte comparison
    // also covers what the rewrite does with the lines that were not set.
    prefs.SetTranslateLang("fr");
    prefs.SetWidthValue(800);
    prefs.SetZoom("1.1");
    prefs.SetKinevoPath("Work:Kinevo/Kinevo");
    prefs.UpdateFile();
    EXPECT_EQ(ReadWholeFile(file), Golden("messy_rewritten.ini"));
  }
  // Destruction writes the same file once more.
  EXPECT_EQ(ReadWholeFile(file), Golden("messy_rewritten.ini"));
}

// Files from other systems and editors: CR alone, CR LF, a UTF-8 byte-order mark. Each is read
// as the plain LF file would be, and a rewrite keeps every key.
struct TForeignFile {
  const char* Name;
  std::string Text;
};

class ForeignFiles : public PrefsTest, public ::testing::WithParamInterface<TForeignFile> {};

TEST_P(ForeignFiles, ReadAsTheirLinesSayAndRewrittenWhole) {
  WriteWholeFile(file, GetParam().Text);
  {
    TGeneralPrefs prefs(file);
    EXPECT_TRUE(prefs.GetRecordHistory());
    EXPECT_EQ(prefs.GetLanguages(), "de");
    EXPECT_EQ(prefs.GetWidthValue(), 640);
    prefs.SetFormat(0);
  }
  EXPECT_EQ(ReadWholeFile(file),
            "[General]\nRecordHistory=1\nLanguages=de\n\n[Page]\nWidthValue=640\nFormat=0\n");
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, ForeignFiles,
    ::testing::Values(
        TForeignFile{"CrOnly",
                     "[General]\rRecordHistory=1\rLanguages=de\r[Page]\rWidthValue=640\r"},
        TForeignFile{"CrLf", "[General]\r\nRecordHistory=1\r\nLanguages=de\r\n\r\n[Page]\r\n"
                             "WidthValue=640\r\n"},
        TForeignFile{
            "ByteOrderMark",
            "\xEF\xBB\xBF[General]\nRecordHistory=1\nLanguages=de\n[Page]\nWidthValue=640"},
        TForeignFile{
            "MarkAndCrOnly",
            "\xEF\xBB\xBF[General]\rRecordHistory=1\rLanguages=de\r\r[Page]\rWidthValue=640"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A kept line that starts with the byte-order mark once the blanks and control bytes before it
// are gone must survive being written and read again, as any kept line does.
TEST(IniText, AKeptLineThatBeginsWithTheMarkReadsBackWhole) {
  for (const std::string& text : {std::string("\x7f\x7f\xEF\xBB\xBF"),
                                  std::string("\n \xEF\xBB\xBFnote\n[General]\nA=1\n")}) {
    const std::string written = TIniFile::FromText("Orvani.ini", text).ToText();
    EXPECT_EQ(TIniFile::FromText("Orvani.ini", written).ToText(), written);
    EXPECT_NE(written.find("\xEF\xBB\xBF"), std::string::npos);
  }
}

// Which lines open a section: the keys below a header line are the section's.
TEST(IniText, HeaderLinesAndTheSectionTheyOpen) {
  const struct {
    const char* Line;
    const char* Section; // that "Zoom" below the line belongs to
  } cases[] = {
      {"[Page]", "Page"},         {"  [ Page ]\t", "Page"},   {"[Page] ; comment", "Page"},
      {"[Page];comment", "Page"}, {"[Page] junk", "General"}, {"[Pa]ge]", "Pa]ge"},
      {"[Page", "General"},       {"; [Page]", "General"},
  };
  for (const auto& c : cases) {
    const TIniFile ini =
        TIniFile::FromText("Orvani.ini", std::string("[General]\n") + c.Line + "\nZoom=0.8\n");
    EXPECT_EQ(ini.ReadString(c.Section, "Zoom", ""), "0.8") << c.Line;
    const char* other = std::string(c.Section) == "General" ? "Page" : "General";
    EXPECT_EQ(ini.ReadString(other, "Zoom", ""), "") << c.Line;
  }
}

// Set values go to the first block of their section; every other line stays where it was.
TEST(IniText, ASecondBlockOfASectionStaysInItsPlace) {
  TIniFile ini = TIniFile::FromText("Orvani.ini",
                                    "[General]\nA=1\n\n[Page]\nZoom=0.8\n\n[general]\nA=2\nB=3\n");
  EXPECT_EQ(ini.ReadString("General", "A", ""), "1");
  EXPECT_EQ(ini.ReadString("General", "B", ""), "3"); // read from the second block
  ini.WriteString("General", "B", "4");
  ini.WriteString("General", "C", "5");
  EXPECT_EQ(ini.ToText(), "[General]\nA=1\nC=5\n\n[Page]\nZoom=0.8\n\n[general]\nA=2\nB=4\n");
}

TEST_F(PrefsTest, UnchangedSettingsAreNotRewrittenAtTheEnd) {
  const std::string text = "[General]\rRecordHistory=1\r";
  WriteWholeFile(file, text);
  {
    TGeneralPrefs prefs(file);
    prefs.SetRecordHistory(true); // the value it already has
    EXPECT_TRUE(prefs.GetRecordHistory());
    // Another copy of the program writes the file meanwhile.
    WriteWholeFile(file, "[General]\nRecordHistory=0\n");
  }
  EXPECT_EQ(ReadWholeFile(file), "[General]\nRecordHistory=0\n");
  {
    TGeneralPrefs prefs(file);
    prefs.SetRecordHistory(true);
    prefs.UpdateFile();
    WriteWholeFile(file, "changed by another copy\n");
  }
  // Written at UpdateFile, nothing changed after it: the end leaves the file alone.
  EXPECT_EQ(ReadWholeFile(file), "changed by another copy\n");
}

TEST_F(PrefsTest, ManyKeysAreReadAndWrittenBack) {
  std::string text = "[Big]\n";
  for (int i = 0; i < 20000; ++i) {
    text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  }
  text += "key7=duplicate\n";
  WriteWholeFile(file, text);
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("big", "KEY19999", ""), "19999");
  EXPECT_EQ(ini.ReadString("Big", "Key7", ""), "7");
  EXPECT_TRUE(ini.ToText() == text); // the second, unread key7 stays in its place
}

// Damaged files read in time in proportion to their size: the reader's own count of its work for
// 4n damaged lines stays near four times that for n lines (a reader gone quadratic makes it 16).
TEST(IniText, DamagedFilesAreReadInLinearWork) {
  const struct {
    const char* Name;
    std::string (*Line)(std::size_t);
  } kinds[] = {
      {"a key on every line", [](std::size_t i) { return "Key" + std::to_string(i) + "=v\n"; }},
      {"one key on every line", [](std::size_t) { return std::string("Zoom=0.8\n"); }},
      {"one header on every line", [](std::size_t) { return std::string("[General]\n"); }},
      {"a section on every line", [](std::size_t i) { return "[S" + std::to_string(i) + "]\n"; }},
      {"no entry on any line", [](std::size_t i) { return "damaged " + std::to_string(i) + "\n"; }},
  };
  auto workFor = [](auto line, std::size_t lines) {
    std::string text = "[General]\n";
    for (std::size_t i = 0; i < lines; ++i) {
      text += line(i);
    }
    return TIniFile::FromText("Orvani.ini", text).ReadWork();
  };
  for (const auto& kind : kinds) {
    const std::size_t small = workFor(kind.Line, 2000);
    const std::size_t large = workFor(kind.Line, 8000);
    EXPECT_GT(small, 2000u) << kind.Name;
    EXPECT_LT(large, small * 5) << kind.Name << ": " << small << " then " << large;
  }
}

TEST_F(PrefsTest, NewSectionsAndKeysKeepTheOrderTheyWereSetIn) {
  {
    TGeneralPrefs prefs(file);
    prefs.SetWidthMode(1);
    prefs.SetLanguages("de,en");
    prefs.SetZoom("1.0");
    prefs.SetDownloadDir("Work:");
    prefs.SetSECount(1);
    prefs.SetSearchEngine(0, "Wiki\tw\thttp://w/%s");
    // HideStatus belongs to [General] and MouseMoveUrl to [Page], and both sections were begun
    // earlier. The expected file thus shows that a late key joins its section instead of opening a
    // second one.
    prefs.SetHideStatus(true);
    prefs.SetMovePosUrl(false);
  }
  // UpdateFile is never called here; the destructor at the end of the block does the writing.
  EXPECT_EQ(ReadWholeFile(file), Golden("fresh_written.ini"));
}

TEST_F(PrefsTest, EmptyLeadingOrTrailingSearchEngineFieldIsLostOnReadBack) {
  {
    TGeneralPrefs prefs(file);
    prefs.SetSECount(3);
    prefs.SetSearchEngine(0, "\tw\thttp://w/%s");
    // The same loss at the other end: "Name\tn\t" comes back as "Name\tn". Tabs inside a value
    // survive, as engine 2 shows.
    prefs.SetSearchEngine(1, "Name\tn\t");
    prefs.SetSearchEngine(2, "Full\tf\thttp://f/%s");
    EXPECT_EQ(prefs.GetSearchEngine(0), "\tw\thttp://w/%s"); // memory keeps it until written
  }
  // A second store is needed, because the first would answer from memory and never show what the
  // file holds.
  TGeneralPrefs again(file);
  EXPECT_EQ(again.GetSECount(), 3);
  EXPECT_EQ(again.GetSearchEngine(0), "w\thttp://w/%s");
  EXPECT_EQ(again.GetSearchEngine(1), "Name\tn");
  EXPECT_EQ(again.GetSearchEngine(2), "Full\tf\thttp://f/%s");
}

TEST_F(PrefsTest, LineBreakInAValueCannotAddAnEntry) {
  {
    TGeneralPrefs prefs(file);
    // Written as it stands, this value would become three lines, the last two reading as a section
    // and an entry. Each line break is written as a blank instead, so the text stays one value and
    // WidthMode keeps its default of 0.
    prefs.SetTranslateLang("de\n[Page]\nWidthMode=1");
  }
  TGeneralPrefs again(file);
  EXPECT_EQ(again.GetWidthMode(), 0);
  EXPECT_EQ(again.GetTranslateLang(), "de [Page] WidthMode=1");
}

TEST_F(PrefsTest, RewriteKeepsTheAccessRightsOfTheFile) {
  WriteWholeFile(file, "[Page]\nFormat=1\n");
  ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
  TGeneralPrefs prefs(file);
  prefs.SetFormat(2);
  prefs.UpdateFile();
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0400u);
}

// Makes every write past `bytes` of any file fail with EFBIG while it lives, as a full disk would:
// the failure happens in the middle of writing, whoever runs the test.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write return EFBIG, which the store can report.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    // The soft limit alone is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without special rights.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    // The handler comes back after the limit: the other way round, a write between the two steps
    // could still meet the low limit and end the process.
    std::signal(SIGXFSZ, oldHandler_);
  }

private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(PrefsTest, FailedWriteHalfWayLeavesTheOldFileWhole) {
  const std::string original = "[Page]\nWidthMode=1\n";
  WriteWholeFile(file, original);
  TGeneralPrefs prefs(file);
  prefs.SetLanguages(std::string(4096, 'x'));
  {
    TFileSizeLimit limit(100);
    try {
      prefs.UpdateFile();
      FAIL() << "UpdateFile should have failed";
    } catch (const TIniFileError& error) {
      EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("File too large"), std::string::npos)
          << error.what();
    }
  }
  EXPECT_EQ(ReadWholeFile(file), original);
  // No temporary file is left; the lock file stays for the next write.
  EXPECT_EQ(FilesIn(drawer.Path()), (std::vector<std::string>{"Orvani.ini", "Orvani.lock"}));
  prefs.SetLanguages("en"); // let the destructor's write succeed
}

TEST_F(PrefsTest, ReadOnlyDrawerLeavesTheOldFileWhole) {
  // Permission bits do not hold back the superuser, so the update would succeed and the expected
  // exception would never come.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "the superuser writes into read-only directories";
  }
  const std::string original = "[Page]\nWidthMode=1\n";
  WriteWholeFile(file, original);
  TGeneralPrefs prefs(file);
  prefs.SetWidthMode(2);
  // 0500 allows reading and entering the drawer but not creating files in it. The old file stays
  // writable itself, so the failure shows that the update needs a new file beside it.
  ASSERT_EQ(::chmod(drawer.Path().c_str(), 0500), 0);
  EXPECT_THROW(prefs.UpdateFile(), TIniFileError);
  // The rights must be back before the test ends: the store writes again when destroyed, and the
  // scratch drawer has to be emptied.
  ASSERT_EQ(::chmod(drawer.Path().c_str(), 0700), 0);
  EXPECT_EQ(ReadWholeFile(file), original);
}

TEST_F(PrefsTest, WriteErrorNamesTheFileAndTheReason) {
  const std::string missing = drawer / "no such drawer/Orvani.ini";
  TGeneralPrefs prefs(missing);
  prefs.SetFormat(1); // without a change nothing is written
  try {
    prefs.UpdateFile();
    FAIL() << "UpdateFile should have failed";
  } catch (const TIniFileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot write settings file \"" + missing + "\": No such file or directory");
  }
}

TEST_F(PrefsTest, DestructionReportsAWriteErrorOnStandardOutput) {
  const std::string missing = drawer / "gone/Orvani.ini";
  ::testing::internal::CaptureStdout();
  {
    TGeneralPrefs prefs(missing);
    prefs.SetFormat(0);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Cannot write settings file \"" + missing + "\": No such file or directory\n");
}

TEST_F(PrefsTest, ExistingFileThatCannotBeReadIsAnError) {
  // A missing file gives defaults, but a file that exists and cannot be read throws. Falling back
  // to defaults would let the next write replace settings that were never read.
  std::filesystem::create_directory(file); // a directory where the file should be
  try {
    TGeneralPrefs prefs(file);
    FAIL() << "reading should have failed";
  } catch (const TIniFileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot read settings file \"" + file + "\": Is a directory");
  }
}

TEST_F(PrefsTest, GlobalPrefsIsMadeAndReleasedExplicitly) {
  // The store is global, so this fails if an earlier test in the same process left one behind.
  ASSERT_EQ(Prefs, nullptr);
  CreatePrefs(file);
  ASSERT_NE(Prefs, nullptr);
  Prefs->SetNumColors(16);
  EXPECT_FALSE(std::filesystem::exists(file));
  DestroyPrefs();
  EXPECT_EQ(Prefs, nullptr);
  // DestroyPrefs writes through the store's destructor. The file holds the one value that was set;
  // defaults are not written out.
  EXPECT_EQ(ReadWholeFile(file), "[Page]\nNumColors=16\n");
  DestroyPrefs(); // a second release does nothing
}

} // namespace
} // namespace orvani
