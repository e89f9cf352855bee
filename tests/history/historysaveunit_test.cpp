// Tests of the history store against a scratch drawer and a clock the test sets.
#include "history/historysaveunit.h"

#include <gtest/gtest.h>

#include "support/scopedenv.h"
#include "support/scratchdir.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace orvani {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw std::runtime_error("cannot read " + path);
  // The iterator pair copies byte by byte, so NULs and line ends reach the comparisons unchanged.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  if (!file)
    throw std::runtime_error("cannot write " + path);
}

std::string Golden(const std::string& name) {
  return ReadBytes(std::string(ORVANI_TEST_DATA_DIR) + "/history/" + name);
}

using TDays = std::vector<std::string>;

// Fixture that gives the store a drawer and a clock of its own. Both settings live in the store,
// outside the fixture, so SetUp installs them and TearDown takes them back before the members they
// refer to are gone.
class HistoryStoreTest : public testing::Test {
protected:
  void SetUp() override {
    SetHistoryBaseDir(history_);
    // The clock reads now_ at the time of the call, so SetNow takes effect for the next visit
    // without installing it again.
    SetHistoryClock([this] { return now_; });
  }
  void TearDown() override {
    // The clock holds this fixture's address and must not outlive it.
    SetHistoryClock(nullptr);
    SetHistoryBaseDir("");
  }

  // Seconds and milliseconds default to zero, which the expected times and the midnight bytes
  // depend on.
  void SetNow(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    now_ = TLocalDateTime{y, mo, d, h, mi, s, ms};
  }
  std::string File(const std::string& name) const { return history_ + "/" + name; }
  std::string Index() const { return ReadBytes(File("index.dat")); }
  bool Exists(const std::string& name) const { return fs::exists(File(name)); }
  void MakeHistory(const std::string& index) {
    // An existing drawer is no error here, so a test can call this again to replace the index.
    fs::create_directory(history_);
    WriteBytes(File("index.dat"), index);
  }
  // Starts from an empty list because GetDayList can leave its argument as it was or append to it.
  static TDays FreshDayList() {
    TDays days;
    GetDayList(days);
    return days;
  }

  // Must stay the first member: scratch_ and history_ are initialised from it, in the order of
  // declaration.
  test::TScratchDir scratchDir_;
  const std::string scratch_ = scratchDir_.Path();
  const std::string history_ = scratchDir_ / "History";
  // Tests that compare a visit with one_record.dat byte for byte need exactly this time, down to
  // the milliseconds.
  TLocalDateTime now_{2026, 12, 2, 10, 20, 30, 250};
};

TEST_F(HistoryStoreTest, FirstVisitCreatesDrawerIndexAndDayFile) {
  ASSERT_FALSE(fs::exists(history_));
  EXPECT_EQ(FreshDayList(), TDays{});
  AddHistory("https://www.example.com/");
  EXPECT_TRUE(fs::is_directory(history_));
  EXPECT_EQ(Index(), "20261202\n");
  std::string day = ReadBytes(File("20261202.dat"));
  // A record is 12 bytes followed by the URL: 12 + 24 = 36 bytes here.
  EXPECT_EQ(day.size(), 12 + std::string("https://www.example.com/").size());
  EXPECT_EQ(day, Golden("one_record.dat"));
  EXPECT_EQ(BaseDir(), history_);
  EXPECT_EQ(DayFilePath("20261202"), File("20261202.dat"));
  // No file other than the index and the day file is left behind (no temporary index).
  EXPECT_EQ(std::distance(fs::directory_iterator(history_), fs::directory_iterator()), 2);
}

// Today's day file as a link to another file is not followed: the visit is not written anywhere.
TEST_F(HistoryStoreTest, DayFileThatIsALinkIsNotFollowed) {
  // Today is already in the index, so the link is the one thing in the way of the visit.
  MakeHistory("20261202\n");
  const std::string target = scratch_ + "/elsewhere.txt";
  WriteBytes(target, "someone else's file\n");
  fs::create_symlink(target, File("20261202.dat"));
  EXPECT_THROW(AddHistory("https://www.example.com/"), std::exception);
  EXPECT_EQ(ReadBytes(target), "someone else's file\n");
}

TEST_F(HistoryStoreTest, DrawerIsHistoryInTheProgramDrawer) {
  // The test creates neither home nor History, so the visit has to make both levels.
  test::TScopedEnv home("ORVANI_HOME", scratch_ + "/home");
  SetHistoryBaseDir("");
  EXPECT_EQ(BaseDir(), scratch_ + "/home/History");
  AddHistory("https://www.example.com/");
  EXPECT_EQ(ReadBytes(scratch_ + "/home/History/index.dat"), "20261202\n");
}

TEST_F(HistoryStoreTest, SamePageTwiceGivesTwoRecordsAndOneIndexLine) {
  AddHistory("https://www.example.com/");
  // A minute later, so that the two records differ in their time and the second shows as 10:21:00.
  SetNow(2026, 12, 2, 10, 21);
  AddHistory("https://www.example.com/");
  EXPECT_EQ(Index(), "20261202\n");
  std::vector<THistoryRecord> records = ReadDayFile(File("20261202.dat"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Url, records[1].Url);
  EXPECT_EQ(VisitTimeText(records[1].Time), "10:21:00");
}

TEST_F(HistoryStoreTest, FirstVisitEntersTheDayAtTheEndOfTheIndex) {
  struct TCase {
    const char* What;
    std::optional<std::string> Before;
    std::string After;
  };
  // Each index is written back whole, with LF after its last line. Today goes to the end when it
  // is missing but keeps its place when listed: "20261202\n20261130" gains just the final line
  // end.
  const TCase cases[] = {
      {"missing index", std::nullopt, "20261202\n"},
      {"empty index", "", "20261202\n"},
      {"other days", "20261130\n20261201\n", "20261130\n20261201\n20261202\n"},
      {"today listed already, written back anyway", "20261202\n20261130", "20261202\n20261130\n"},
      {"CR LF line ends", Golden("index_crlf.dat"), "20261130\n20261201\n20261202\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(history_);
    // Setting the drawer again makes the store forget the day it chose in the previous case.
    // Without it the next visit would not count as a first one and would not enter the day in the
    // index.
    SetHistoryBaseDir(history_);
    if (c.Before)
      MakeHistory(*c.Before);
    AddHistory("https://www.example.com/");
    EXPECT_EQ(Index(), c.After);
    EXPECT_EQ(ReadDayFile(File("20261202.dat")).size(), 1u);
  }
}

TEST_F(HistoryStoreTest, DeletingTodayThenVisitingRecreatesTheDayAtTheEnd) {
  // Today stands first in the index, so its move to the end after deletion and a new visit can be
  // seen.
  MakeHistory("20261202\n20261130\n");
  WriteBytes(File("20261130.dat"), Golden("one_record.dat"));
  AddHistory("https://first.example/");
  DeleteDay("20261202");
  EXPECT_FALSE(Exists("20261202.dat"));
  EXPECT_EQ(Index(), "20261130\n");
  EXPECT_EQ(FreshDayList(), TDays{"20261130"});

  // Deleting today also dropped it as the chosen day, so this visit enters it in the index again.
  // The new file holds this one record, with nothing left of first.example.
  AddHistory("https://second.example/");
  EXPECT_EQ(Index(), "20261130\n20261202\n");
  std::vector<THistoryRecord> records = ReadDayFile(File("20261202.dat"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Url, "https://second.example/");
  EXPECT_EQ(ReadBytes(File("20261130.dat")), Golden("one_record.dat"));
}

TEST_F(HistoryStoreTest, DeletingOtherDays) {
  // The missing final line end is deliberate: a rewrite of the index would add it, so the check
  // after the first DeleteDay shows that the file was not written at all.
  MakeHistory("20261130\n20261201");
  WriteBytes(File("20261130.dat"), Golden("one_record.dat"));
  WriteBytes(File("20261201.dat"), Golden("one_record.dat"));
  WriteBytes(File("20261125.dat"), Golden("one_record.dat"));

  // Not in the index: neither the day file nor the index is touched.
  DeleteDay("20261125");
  EXPECT_TRUE(Exists("20261125.dat"));
  EXPECT_EQ(Index(), "20261130\n20261201");

  AddHistory("https://www.example.com/");
  DeleteDay("20261130");
  EXPECT_FALSE(Exists("20261130.dat"));
  EXPECT_TRUE(Exists("20261201.dat"));
  EXPECT_EQ(Index(), "20261201\n20261202\n");
  EXPECT_EQ(FreshDayList(), (TDays{"20261201", "20261202"}));

  // Today stays chosen: the next visit goes to today's file without a new index line.
  AddHistory("https://www.example.com/again");
  EXPECT_EQ(Index(), "20261201\n20261202\n");
  EXPECT_EQ(ReadDayFile(File("20261202.dat")).size(), 2u);
}

TEST_F(HistoryStoreTest, DeleteAllDaysRemovesListedDaysAndTheIndex) {
  // Deletion follows the index, not the files in the drawer. 20261125 has a file but no line and
  // so survives, while today is removed because the visit below lists it.
  MakeHistory("20261130\n20261201\n");
  WriteBytes(File("20261130.dat"), Golden("one_record.dat"));
  WriteBytes(File("20261201.dat"), Golden("one_record.dat"));
  WriteBytes(File("20261125.dat"), Golden("one_record.dat")); // not listed
  AddHistory("https://www.example.com/");

  DeleteAllDays();
  EXPECT_FALSE(Exists("index.dat"));
  EXPECT_FALSE(Exists("20261130.dat"));
  EXPECT_FALSE(Exists("20261201.dat"));
  EXPECT_FALSE(Exists("20261202.dat"));
  EXPECT_TRUE(Exists("20261125.dat"));
  EXPECT_TRUE(fs::is_directory(history_));
  EXPECT_EQ(FreshDayList(), TDays{});
  TDays kept{"kept"};
  GetDayList(kept); // no index: the list is left as it was
  EXPECT_EQ(kept, TDays{"kept"});

  DeleteAllDays(); // nothing left to delete: no error
  // The chosen day was forgotten with the rest, so this visit builds index and day file anew.
  AddHistory("https://www.example.com/");
  EXPECT_EQ(Index(), "20261202\n");
  EXPECT_EQ(ReadDayFile(File("20261202.dat")).size(), 1u);
}

// The day is chosen at the first visit and kept, so the visit at 00:01 on 3 December still goes
// into 20261202.dat and no second index line appears.
TEST_F(HistoryStoreTest, RunAcrossMidnightKeepsTheFirstDay) {
  SetNow(2026, 12, 2, 23, 59);
  AddHistory("https://a.example/");
  SetNow(2026, 12, 3, 0, 1);
  AddHistory("https://b.example/");
  EXPECT_EQ(ReadBytes(File("20261202.dat")), Golden("midnight.dat"));
  EXPECT_FALSE(Exists("20261203.dat"));
  EXPECT_EQ(Index(), "20261202\n");

  // Deleting that day lets the next visit choose the day afresh.
  DeleteDay("20261202");
  AddHistory("https://c.example/");
  EXPECT_EQ(Index(), "20261203\n");
  EXPECT_EQ(ReadDayFile(File("20261203.dat")).size(), 1u);
}

TEST_F(HistoryStoreTest, DayListFromFileBeforeTheFirstVisitAndAppendedAfterIt) {
  TDays list{"junk"};
  GetDayList(list); // no drawer yet
  EXPECT_EQ(list, TDays{"junk"});

  MakeHistory("20261130\n20261201\n");
  // Before the first visit the list is read from the index file and replaces what the caller
  // passed, so "junk" disappears.
  GetDayList(list); // replaces
  EXPECT_EQ(list, (TDays{"20261130", "20261201"}));

  AddHistory("https://www.example.com/");
  TDays twice;
  GetDayList(twice);
  GetDayList(twice);
  // After a visit the days are appended instead: three days asked for twice give six entries. A
  // caller who wants a fresh list must pass an empty one.
  EXPECT_EQ(twice, (TDays{"20261130", "20261201", "20261202", "20261130", "20261201", "20261202"}));
}

TEST_F(HistoryStoreTest, FailedFirstVisitIsTriedAgainAtTheNextOne) {
  // A plain file in the drawer's place makes the index impossible to write, even when the tests
  // run as root, where permission bits would not stop it.
  WriteBytes(history_, "a file where the drawer should be");
  TDays list{"kept"};
  try {
    AddHistory("https://www.example.com/");
    FAIL() << "no error raised";
  } catch (const std::runtime_error& e) {
    // The message has to name the file, so that the user can tell what could not be written.
    EXPECT_NE(std::string(e.what()).find("index.dat"), std::string::npos) << e.what();
  }
  GetDayList(list);
  EXPECT_EQ(list, TDays{"kept"});

  fs::remove(history_);
  // The failed attempt must not leave the day marked as chosen, or this visit would skip the index
  // line.
  AddHistory("https://www.example.com/");
  EXPECT_EQ(Index(), "20261202\n");
  EXPECT_EQ(ReadBytes(File("20261202.dat")), Golden("one_record.dat"));
}

TEST_F(HistoryStoreTest, UnreadableIndexIsNotReplaced) {
  // A directory under the index's name exists but has no readable content. The store must tell
  // this from a missing index, since starting a new one would lose the listed days.
  fs::create_directories(File("index.dat")); // exists, cannot be read as a file
  EXPECT_THROW(AddHistory("https://www.example.com/"), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(File("index.dat")));
  // The visit stops without leaving a day file that no index line would lead to.
  EXPECT_FALSE(Exists("20261202.dat"));
  TDays list{"kept"};
  GetDayList(list);
  EXPECT_EQ(list, TDays{"kept"});
}

TEST_F(HistoryStoreTest, FailedAppendLeavesTheDayFileReadable) {
  AddHistory("https://www.example.com/");
  const std::string before = ReadBytes(File("20261202.dat"));

  // Let the file grow by a few bytes only, so that the next record is cut short by the system.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
  // store can report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // The file has 36 bytes and may grow to 41, while the new record needs 12 + 33 = 45, so the
  // system accepts 5 bytes of it. Lowering the soft limit alone lets the old one be set again
  // afterwards.
  small.rlim_cur = before.size() + 5;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  try {
    AddHistory("https://a-longer-url.example/page");
  } catch (const std::runtime_error&) {
    raised = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  // Checked after the limit is lifted, so that it cannot cut the test's own output.
  EXPECT_TRUE(raised);
  // The 5 bytes that got through must be taken off again. Left in place, they would be read as the
  // start of the next record and spoil what follows.
  EXPECT_EQ(ReadBytes(File("20261202.dat")), before);
  AddHistory("https://after.example/");
  std::vector<THistoryRecord> records = ReadDayFile(File("20261202.dat"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Url, "https://after.example/");
}

TEST_F(HistoryStoreTest, DamagedIndexCannotDeleteOutsideTheDrawer) {
  MakeHistory("../outside\n20261130\n");
  // This is where "../outside" would lead from inside the drawer, so the file's survival shows
  // that the name was not used as a path.
  WriteBytes(scratch_ + "/outside.dat", "not history");
  EXPECT_EQ(DayFilePath("../outside"), "");
  // The bad line still leaves the index, so a damaged entry can be cleared although no file is
  // deleted for it.
  DeleteDay("../outside");
  EXPECT_EQ(Index(), "20261130\n");
  EXPECT_TRUE(fs::exists(scratch_ + "/outside.dat"));

  MakeHistory("../outside\n");
  DeleteAllDays();
  EXPECT_FALSE(Exists("index.dat"));
  EXPECT_TRUE(fs::exists(scratch_ + "/outside.dat"));
}

} // namespace
} // namespace orvani
