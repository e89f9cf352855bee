// The error log of a failed session start: its name and its lines.
#include "session/errorlog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace orvani;

// Checks how a time becomes a log name, how an error text gets its heading and line breaks, and
// how the result reaches a file. The file cases work in temporary drawers whose names hold the
// process id, so parallel runs do not collide; the name case changes TZ for the whole process and
// restores it.
TEST(ErrorLogFileName, IsTheLocalTimeStamp) {
  const char* oldTz = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(ErrorLogFileName(0), "ErrorLog_19700101-000000");
  EXPECT_EQ(ErrorLogFileName(1767225599), "ErrorLog_20251231-235959");
  setenv("TZ", "CET-1", 1); // one hour east of UTC, no daylight saving
  tzset();
  // One second before midnight UTC on New Year's Eve, so an hour further east the day, month and
  // year all roll over.
  EXPECT_EQ(ErrorLogFileName(1767225599), "ErrorLog_20260101-005959");
  if (oldTz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    // An absent TZ is not the same as an empty one, so it is removed again.
    unsetenv("TZ");
  }
  tzset();
}

TEST(ErrorLogText, WritesEachLineWithALineBreak) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "Error StartWRP\n"},
      {"Start WRP, PUT returned: 403 Message: \ndenied",
       "Error StartWRP\nStart WRP, PUT returned: 403 Message: \ndenied\n"},
      {"Start WRP, PUT returned: 403 Message: \n",
       "Error StartWRP\nStart WRP, PUT returned: 403 Message: \n"},
      {"a\r\nb\rc\n\nd", "Error StartWRP\na\nb\nc\n\nd\n"},
  };
  for (const auto& [errorText, file] : cases) {
    // A final line break is not doubled, and CR LF, a lone CR and LF each become one LF.
    EXPECT_EQ(ErrorLogText(errorText), file) << errorText;
  }
}

TEST(WriteErrorLog, OverwritesAndReportsAnUnwritablePath) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("errorlog_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "ErrorLog_20260101-000000").string();
  { std::ofstream(path) << "an older and much longer text\nwith two lines\n"; }
  // The old text is longer, so a rest of it would show if the file were not emptied first.
  WriteErrorLog(path, "short");
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Error StartWRP\nshort\n");
  try {
    WriteErrorLog((dir / "missing" / "ErrorLog_x").string(), "x");
    ADD_FAILURE() << "no error for a path in a missing drawer";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("missing/ErrorLog_x"), std::string::npos);
  }
  fs::remove_all(dir);
}

TEST(ErrorLogText, HugeDistributorAnswerIsCutWithANote) {
  const std::string prefix = "Error parse XML response \n";
  const std::string body(400 * 1024, 'x');
  const std::string text = ErrorLogText(prefix + body);
  const std::string note = "[The text was cut here: only its first 65536 of " +
                           std::to_string(prefix.size() + body.size()) + " bytes are logged]\n";
  ASSERT_GT(text.size(), note.size());
  EXPECT_EQ(text.substr(text.size() - note.size()), note);
  // The limit counts the 26-byte prefix too, so 65536 - 26 = 65510 of the x's remain; the extra 1
  // is the line break before the note.
  EXPECT_EQ(text.size(),
            std::string("Error StartWRP\n").size() + kMaxLoggedErrorBytes + 1 + note.size());
  // A text of exactly the limit is logged whole.
  const std::string whole(kMaxLoggedErrorBytes, 'y');
  EXPECT_EQ(ErrorLogText(whole), "Error StartWRP\n" + whole + "\n");
}

TEST(WriteErrorLog, IsReadableByItsOwnerOnly) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("errorlog_mode_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "ErrorLog_20260101-000000").string();
  { std::ofstream(path) << "old"; }
  // Starts from a file others can read, since a mode given only at creation would leave an
  // existing file's permissions as they were.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  WriteErrorLog(path, "token-bearing text");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  fs::remove_all(dir);
}
