// The history window under the offscreen platform over a scratch program drawer: its layout, the
// days in index order, a day's visits with their times, damaged and missing day files, opening a
// visit in the main window at once or after the running load, and deleting a day or everything.
#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

#include "browser/mainwintestenv.h"
#include "history/historyrecord.h"
#include "history/historywinunit_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"
#include "support/filesizelimit.h"
#include "support/wholefile.h"

namespace orvani::test {
namespace {

namespace fs = std::filesystem;
using TTexts = std::vector<std::string>;

// Registered while the program's globals are initialised, because GoogleTest needs its
// environments before the tests start. GoogleTest owns the object, so nothing here may delete it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

std::string Golden(const std::string& name) {
  return ReadWholeFile(std::string(ORVANI_TEST_DATA_DIR) + "/history/" + name);
}

TTexts Rows(const QListWidget* list) {
  TTexts rows;
  for (int i = 0; i < list->count(); ++i)
    rows.push_back(list->item(i)->text().toStdString());
  return rows;
}

// The buttons argument is the state after the event: the left button is held after a press and no
// button after a release. The event is handled before the call returns, so a test can check the
// result at once.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  const QPointF point(at);
  QMouseEvent event(type, point, widget->mapToGlobal(point), Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget, QPoint at) {
  SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A click on a row of a list, as the user would make it.
void ClickRow(QListWidget* list, int row) {
  // Item rectangles are in viewport coordinates, and the viewport is also the widget that receives
  // a list's mouse events.
  Click(list->viewport(), list->visualItemRect(list->item(row)).center());
}

// Sends what Qt delivers for a real double click: press, release, double click, release. The first
// pair also selects the row, as a user's first click would.
void DoubleClickAt(QListWidget* list, QPoint at) {
  Click(list->viewport(), at);
  SendMouse(list->viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  SendMouse(list->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void DoubleClickRow(QListWidget* list, int row) {
  DoubleClickAt(list, list->visualItemRect(list->item(row)).center());
}

void ClickButton(QPushButton* button) {
  Click(button, button->rect().center());
}

// What action writes to standard output. A pipe, not a file, so that a file size limit inside
// the action does not cut it.
std::string StdoutOf(const std::function<void()>& action) {
  int fds[2];
  if (::pipe(fds) != 0)
    throw std::runtime_error("no pipe");
  // Text already waiting in the stream belongs to the old output and must leave before the switch.
  std::cout.flush();
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(fds[1], STDOUT_FILENO);
  // Nothing reads the pipe until the action is over, so what it writes must fit into the pipe's
  // buffer, or it would block here.
  action();
  // Flushed while standard output is still the pipe, otherwise buffered text would miss the
  // capture.
  std::cout.flush();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(fds[1]);
  // Both write ends are closed by now, the descriptor itself and its copy on standard output. An
  // open one would keep the loop waiting for an end that never comes.
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return output;
}

// Fixture with a history window over the History drawer of the scratch home. Tests write the index
// and day files first, then call Open, which fills the window from them, and then act through
// mouse events.
class HistoryWinTest : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    fs::create_directories(history_);
    history = std::make_unique<THistoryWin>();
    // The global is how the rest of the program reaches the window; the menu test below opens this
    // very object through the main window.
    HistoryWin = history.get();
  }
  void TearDown() override {
    // Cleared before the window is destroyed, so the global never points to a dead object. The
    // base class is taken down last, in the reverse order of SetUp.
    HistoryWin = nullptr;
    history.reset();
    TMainWindowTest::TearDown();
  }

  std::string File(const std::string& name) const { return history_ + "/" + name; }
  void WriteIndex(const std::string& text) const { WriteWholeFile(File("index.dat"), text); }
  void WriteDay(const std::string& day, const std::string& bytes) const {
    WriteWholeFile(File(day + ".dat"), bytes);
  }
  // Waits until the window is really shown, because the clicks are aimed at row rectangles that
  // need a finished layout. A failed assertion leaves this helper but not the calling test.
  void Open() {
    history->StartMe();
    ASSERT_TRUE(history->isVisible());
    ASSERT_TRUE(WaitExposed(*history));
  }
  // The date is 2 December 2026 whichever day file the record goes into. That does no harm here,
  // since the links list shows the time of day alone.
  static std::string Record(int hour, int minute, int second, const std::string& url) {
    return EncodeHistoryRecord(DaysSince1899(TLocalDateTime{2026, 12, 2, hour, minute, second, 0}),
                               url);
  }

  std::string history_ = TMainWindowEnvironment::Home() + "/History";
  std::unique_ptr<THistoryWin> history;
};

TEST_F(HistoryWinTest, WindowIsBuiltHiddenWithItsTitleIdentifierGroupsAndButtons) {
  EXPECT_FALSE(history->isVisible());
  EXPECT_EQ(history->windowTitle(), "History");
  // The identifier is separate from the title.
  EXPECT_EQ(WindowId(history.get()), "Hist");
  TTexts groups;
  for (const QGroupBox* group : history->findChildren<QGroupBox*>())
    groups.push_back(group->title().toStdString());
  EXPECT_EQ(groups, (TTexts{"Days", "Links"}));
  EXPECT_EQ(history->ClearDayButton()->text(), "Clear Day");
  EXPECT_FALSE(history->ClearDayButton()->isEnabled());
  EXPECT_EQ(history->ClearAllButton()->text(), "Clear All");
  EXPECT_TRUE(history->ClearAllButton()->isEnabled());
  EXPECT_EQ(history->width(), history->screen()->geometry().width() / 2);
  // The days list is as wide as a date (and its frame and scrollbar), the links take the rest.
  const int dateWidth = TextWidth(history->DaysList(), "WWWW-WW-WW");
  EXPECT_GE(history->DaysList()->maximumWidth(), dateWidth);
  EXPECT_LT(history->DaysList()->maximumWidth(), 2 * dateWidth);
  // An equal minimum and maximum fix the width, so a wider window gives its space to the links.
  EXPECT_EQ(history->DaysList()->minimumWidth(), history->DaysList()->maximumWidth());
}

TEST_F(HistoryWinTest, StartMeListsTheDaysInIndexOrderWithNoneSelected) {
  // Deliberately unsorted: the rows must follow the index and not the calendar.
  WriteIndex("20261203\n20261201\n20261202\n");
  WriteDay("20261203", Record(10, 0, 0, "https://a.example/"));
  Open();
  EXPECT_EQ(Rows(history->DaysList()), (TTexts{"2026-12-03", "2026-12-01", "2026-12-02"}));
  EXPECT_TRUE(history->DaysList()->selectedItems().isEmpty());
  EXPECT_EQ(history->LinksList()->count(), 0);
  EXPECT_FALSE(history->ClearDayButton()->isEnabled());

  // Choosing "History" again fills afresh: a day that was looked at is unselected again.
  ClickRow(history->DaysList(), 0);
  // Makes sure that there is something to clear before the list is filled again.
  ASSERT_EQ(history->LinksList()->count(), 1);
  // The file of 20261203 stays in the drawer, yet the day must vanish from the list, which goes by
  // the index.
  WriteIndex("20261201\n");
  Open();
  EXPECT_EQ(Rows(history->DaysList()), TTexts{"2026-12-01"});
  EXPECT_TRUE(history->DaysList()->selectedItems().isEmpty());
  EXPECT_EQ(history->LinksList()->count(), 0);
  EXPECT_FALSE(history->ClearDayButton()->isEnabled());
}

TEST_F(HistoryWinTest, NoHistoryListsNoDays) {
  // SetUp created the drawer; without it the window must open empty and raise no error.
  fs::remove_all(history_);
  Open();
  EXPECT_EQ(history->DaysList()->count(), 0);
  EXPECT_FALSE(history->ClearDayButton()->isEnabled());
}

TEST_F(HistoryWinTest, AChosenDayShowsItsCompleteVisitsWithTheirTimes) {
  WriteIndex("20261202\n20261203\n20261204\n20261205\n");
  WriteDay("20261202", Golden("one_record.dat"));
  WriteDay("20261203",
           Record(8, 5, 9, "https://one.example/") + Record(23, 59, 59, "https://two.example/"));
  WriteDay("20261204", Golden("truncated_tail.dat"));
  // 20261205 is listed but its file is missing: no visits, yet it can be cleared.
  Open();
  const std::vector<std::pair<int, TTexts>> cases = {
      {0, {"10:20:30 https://www.example.com/"}},
      {1, {"08:05:09 https://one.example/", "23:59:59 https://two.example/"}},
      {3, {}},
  };
  for (const auto& [row, texts] : cases) {
    // The last case follows a day with visits, so its empty result also shows that the earlier
    // rows are removed.
    ClickRow(history->DaysList(), row);
    EXPECT_EQ(Rows(history->LinksList()), texts) << row;
    EXPECT_TRUE(history->ClearDayButton()->isEnabled()) << row;
  }
  // Kept apart from the table because only the URLs are compared. The first 8 characters of a row
  // are its time, as in "08:05:09", so substr(8) starts at the blank before the URL. The cut
  // record at the file's end gives no row.
  ClickRow(history->DaysList(), 2);
  const TTexts truncated = Rows(history->LinksList());
  ASSERT_EQ(truncated.size(), 2u);
  EXPECT_EQ(truncated[0].substr(8), " https://one.example/");
  EXPECT_EQ(truncated[1].substr(8), " https://two.example/");
  // A double click on a day chooses it too.
  DoubleClickRow(history->DaysList(), 0);
  EXPECT_EQ(Rows(history->LinksList()), TTexts{"10:20:30 https://www.example.com/"});
}

TEST_F(HistoryWinTest, DoubleClickOnAVisitOpensItsUrlAndTheWindowStaysOpen) {
  WriteIndex("20261202\n");
  WriteDay("20261202",
           Record(9, 0, 0, "https://a.example/") + Record(9, 30, 0, "https://b.example/"));
  TTexts opened;
  history->OnOpenUrl = [&opened](const std::string& url) { opened.push_back(url); };
  Open();
  ClickRow(history->DaysList(), 0);
  DoubleClickRow(history->LinksList(), 1);
  // The callback receives the bare URL without the time that the row shows in front of it.
  EXPECT_EQ(opened, TTexts{"https://b.example/"});
  EXPECT_TRUE(history->isVisible());
  // Below the last row there is no visit to open.
  DoubleClickAt(history->LinksList(), {5, history->LinksList()->viewport()->height() - 3});
  EXPECT_EQ(opened, TTexts{"https://b.example/"});
  // Without a callback a double click does nothing.
  history->OnOpenUrl = nullptr;
  // An unset callback must be tested for before it is called.
  DoubleClickRow(history->LinksList(), 0);
  EXPECT_EQ(opened, TTexts{"https://b.example/"});
}

TEST_F(HistoryWinTest, ClearDayRemovesTheDaysFileIndexLineAndRowOnly) {
  WriteIndex("20261201\n20261202\n20261203\n");
  for (const char* day : {"20261201", "20261202", "20261203"})
    WriteDay(day, Record(12, 0, 0, "https://x.example/"));
  Open();
  ClickRow(history->DaysList(), 1);
  ASSERT_EQ(history->LinksList()->count(), 1);
  ClickButton(history->ClearDayButton());
  EXPECT_EQ(Rows(history->DaysList()), (TTexts{"2026-12-01", "2026-12-03"}));
  EXPECT_FALSE(fs::exists(File("20261202.dat")));
  EXPECT_TRUE(fs::exists(File("20261201.dat")));
  EXPECT_TRUE(fs::exists(File("20261203.dat")));
  // The remaining lines keep their order, and the index is written without the cleared day.
  EXPECT_EQ(ReadWholeFile(File("index.dat")), "20261201\n20261203\n");
  // The removed day's visits go with it and no other day is taken for it.
  EXPECT_TRUE(history->DaysList()->selectedItems().isEmpty());
  EXPECT_EQ(history->LinksList()->count(), 0);
  EXPECT_FALSE(history->ClearDayButton()->isEnabled());
  // The rows still match their days.
  ClickRow(history->DaysList(), 1);
  ClickButton(history->ClearDayButton());
  EXPECT_EQ(Rows(history->DaysList()), TTexts{"2026-12-01"});
  EXPECT_FALSE(fs::exists(File("20261203.dat")));
  EXPECT_TRUE(fs::exists(File("20261201.dat")));
  // Clearing a day asks the user nothing.
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(HistoryWinTest, ClearDayThatCannotRewriteTheIndexIsOneConsoleLineAndKeepsTheDay) {
  WriteIndex("20261201\n20261202\n");
  WriteDay("20261201", Record(12, 0, 0, "https://x.example/"));
  Open();
  ClickRow(history->DaysList(), 0);
  const std::string output = StdoutOf([this] {
    // The index without the first day would be "20261202\n", 9 bytes, so a limit of 4 makes the
    // rewrite fail. The limit ends with the lambda and does not affect the checks.
    TFileSizeLimit limit(4);
    ClickButton(history->ClearDayButton());
  });
  EXPECT_NE(output.find("index.dat"), std::string::npos) << output;
  // One line end means one message: the failure is reported once and does not spill over several
  // lines.
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_EQ(Rows(history->DaysList()), (TTexts{"2026-12-01", "2026-12-02"}));
  EXPECT_EQ(Rows(history->LinksList()), TTexts{"12:00:00 https://x.example/"});
  EXPECT_TRUE(history->ClearDayButton()->isEnabled());
  // The day file must outlive a failed rewrite, so the index has to be written before the file is
  // deleted. The other order would leave a listed day without its visits.
  EXPECT_TRUE(fs::exists(File("20261201.dat")));
  // Once the index can be written again, the same day goes.
  ClickButton(history->ClearDayButton());
  EXPECT_EQ(Rows(history->DaysList()), TTexts{"2026-12-02"});
  EXPECT_FALSE(fs::exists(File("20261201.dat")));
}

TEST_F(HistoryWinTest, ClearAllEmptiesBothListsAndDeletesTheWholeHistoryAtOnce) {
  WriteIndex("20261201\n20261202\n");
  WriteDay("20261201", Record(12, 0, 0, "https://x.example/"));
  WriteDay("20261202", Record(12, 0, 0, "https://y.example/"));
  Open();
  ClickRow(history->DaysList(), 0);
  ClickButton(history->ClearAllButton());
  EXPECT_EQ(history->DaysList()->count(), 0);
  EXPECT_EQ(history->LinksList()->count(), 0);
  EXPECT_FALSE(history->ClearDayButton()->isEnabled());
  EXPECT_FALSE(fs::exists(File("20261201.dat")));
  EXPECT_FALSE(fs::exists(File("20261202.dat")));
  EXPECT_FALSE(fs::exists(File("index.dat")));
  EXPECT_TRUE(requesters.Asked().empty()); // no confirmation
  // Opening again reads the store afresh, so this shows that the days are gone from disk and not
  // just from the lists.
  Open();
  EXPECT_EQ(history->DaysList()->count(), 0);
}

TEST_F(HistoryWinTest, VisitsRecordedWhileOpenAppearAfterTheNextStartMe) {
  // The clock stands still, so both visits get 14:00:00 and differ by their URL alone.
  SetHistoryClock([] { return TLocalDateTime{2026, 12, 2, 14, 0, 0, 0}; });
  AddHistory("https://first.example/");
  Open();
  ASSERT_EQ(Rows(history->DaysList()), TTexts{"2026-12-02"});
  ClickRow(history->DaysList(), 0);
  EXPECT_EQ(Rows(history->LinksList()), TTexts{"14:00:00 https://first.example/"});
  AddHistory("https://second.example/");
  // Without this the day would still be selected, and the click might not count as a new choice.
  history->DaysList()->clearSelection();
  ClickRow(history->DaysList(), 0);
  // The second visit is already on disk, but the window keeps what it read for the day until
  // StartMe fills it again.
  EXPECT_EQ(history->LinksList()->count(), 1);
  Open();
  ClickRow(history->DaysList(), 0);
  EXPECT_EQ(Rows(history->LinksList()),
            (TTexts{"14:00:00 https://first.example/", "14:00:00 https://second.example/"}));
  // The clock belongs to the store, and this fixture's TearDown does not reset it.
  SetHistoryClock(nullptr);
}

// The menu item "History" of the main window.
QAction* HistoryItem(TMainWindow& window) {
  for (QAction* menu : window.menuBar()->actions()) {
    // An action without a submenu is passed over first, since menu->menu() is followed below.
    if (menu->menu() == nullptr || menu->text() != "File")
      continue;
    for (QAction* item : menu->menu()->actions()) {
      if (item->text() == "History")
        return item;
    }
  }
  return nullptr;
}

TEST_F(HistoryWinTest, HistoryMenuOpensTheWindowAndAVisitLoadsAtOnceOrAfterTheRunningLoad) {
  WriteIndex("20261202\n");
  WriteDay("20261202", Record(9, 0, 0, "http://example.com/visited") +
                           Record(9, 1, 0, "http://example.com/later"));
  // The server holds back its page answers, which keeps the first load running for as long as the
  // test needs it. Set before the window opens, so that no page can slip through.
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  OpenWindow();
  QAction* item = HistoryItem(*window);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
  item->trigger();
  ASSERT_TRUE(history->isVisible());
  ASSERT_TRUE(WaitExposed(*history));
  ASSERT_EQ(Rows(history->DaysList()), TTexts{"2026-12-02"});
  ClickRow(history->DaysList(), 0);

  // Nothing loading: the visit is entered and loaded as typed.
  DoubleClickRow(history->LinksList(), 0);
  // The first load must have reached the server before the second visit is chosen, otherwise the
  // test would not prove that the second one waits.
  ASSERT_TRUE(server.WaitForRequests(1, "/"));
  EXPECT_EQ(window->UrlField->text(), "http://example.com/visited");
  // While that load runs, the next visit waits for its end.
  DoubleClickRow(history->LinksList(), 1);
  // The visit is stored as the next URL, and the single running request shows that no second load
  // was started beside the first.
  EXPECT_EQ(NextUrlToLoad, "http://example.com/later");
  EXPECT_EQ(window->RunningRequests.size(), 1u);
  server.ReleaseStalls();
  // Once the first load ends, the waiting URL is taken up without further input. Two posts alone
  // are not enough to wait for, because the second load could still be running.
  ASSERT_TRUE(PumpUntil([&] { return FormPosts().size() == 2 && !window->RequestInProgress(); }));
  const auto posts = FormPosts();
  EXPECT_EQ(Field(posts[0], "url"), "http://example.com/visited");
  EXPECT_EQ(Field(posts[1], "url"), "http://example.com/later");
  // The stored URL is emptied when it is taken, so it is not loaded a second time.
  EXPECT_TRUE(NextUrlToLoad.empty());
  EXPECT_TRUE(history->isVisible());
}

} // namespace
} // namespace orvani::test
