// The "Downloads" window under the offscreen platform against the local test server: its layout,
// two downloads at once whose rows the timer refreshes, stopping the selected one (its row goes
// and its file is deleted), "Stop" without a selection, and "Stop All".
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "downloads/downloaderunit_qt.h"
#include "platform/qt/windowid_qt.h"
#include "support/qtwindowtestenv.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/testserver.h"
#include "support/wholefile.h"

namespace orvani::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Cell(const QTableWidget* list, int row, int column) {
  const QTableWidgetItem* item = list->item(row, column);
  return item == nullptr ? std::string("<none>") : item->text().toStdString();
}

class TDownloaderWinTest : public ::testing::Test {
protected:
  void SetUp() override {
    TScriptedAnswer stalled = TScriptedAnswer::Text(std::string(100000, 'd'));
    stalled.StallAfterBodyBytes = 20000;
    server_.Answer("GET", "/a.zip", stalled);
    server_.Answer("GET", "/b.zip", stalled);
    win_ = std::make_unique<TDownloaderWin>();
  }
  void TearDown() override {
    win_.reset();
    server_.Stop();
  }

  TTestServer server_;
  TScratchDir dir_;
  TScriptedRequesters requesters_;
  std::unique_ptr<TDownloaderWin> win_;
};

TEST_F(TDownloaderWinTest, Layout) {
  EXPECT_EQ(win_->windowTitle(), QStringLiteral("Downloads"));
  EXPECT_EQ(WindowId(win_.get()), "Dwnl");
  // At least the width of 300; wider, so that every column shows whole.
  EXPECT_GE(win_->width(), 300);
  EXPECT_FALSE(win_->isVisible());
  EXPECT_TRUE(win_->Timer().Enabled());
  EXPECT_EQ(win_->Timer().Interval(), 1000u);
  QTableWidget* list = win_->ListView();
  ASSERT_EQ(list->columnCount(), 6);
  const std::vector<std::string> titles = {"Name",   "Progress", "Downloaded",
                                           " Size ", "Speed",    "Time to go"};
  for (int column = 0; column < 6; ++column) {
    EXPECT_EQ(list->horizontalHeaderItem(column)->text().toStdString(), titles[column]);
  }
  EXPECT_TRUE(list->showGrid());
  EXPECT_FALSE(list->horizontalHeader()->isHidden());
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_EQ(win_->StopButton()->text(), QStringLiteral("Stop"));
  EXPECT_EQ(win_->StopAllButton()->text(), QStringLiteral("Stop All"));
}

TEST_F(TDownloaderWinTest, TwoDownloadsRefreshedByTheTimerAndTheSelectedOneStopped) {
  win_->AddNewDownload(server_.Url("/a.zip"), dir_ / "a.zip", 0);
  win_->AddNewDownload(server_.Url("/b.zip"), dir_ / "b.zip", 100000);
  EXPECT_FALSE(win_->isVisible()); // adding does not show the window
  QTableWidget* list = win_->ListView();
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(Cell(list, 0, ColName), "a.zip");
  EXPECT_EQ(Cell(list, 1, ColName), "b.zip");
  ASSERT_TRUE(server_.WaitForStalled(2, 20s));

  // Only the timer brings the reported figures into the rows (the first piece is reported at
  // once; later ones may be held back by the half-second throttle).
  ASSERT_TRUE(RunLoopUntil([&] {
    return Cell(list, 0, ColDownloaded) != "0bytes" && Cell(list, 1, ColDownloaded) != "0bytes";
  }));
  for (int row = 0; row < 2; ++row) {
    const TDownloadFigures figures = win_->DownloadList().At(row).Figures();
    EXPECT_GT(figures.Downloaded, 0);
    EXPECT_EQ(Cell(list, row, ColDownloaded), FormatBytes(figures.Downloaded));
    EXPECT_EQ(Cell(list, row, ColSize), "97.7kbytes");
    EXPECT_EQ(Cell(list, row, ColProgress), DownloadRowTexts("x", figures)[ColProgress]);
  }

  // "Stop" without a selection does nothing.
  list->clearSelection();
  win_->StopButton()->click();
  EXPECT_FALSE(win_->DownloadList().At(0).Killed());
  EXPECT_FALSE(win_->DownloadList().At(1).Killed());

  list->selectRow(0);
  win_->StopButton()->click();
  ASSERT_TRUE(RunLoopUntil([&] { return list->rowCount() == 1; }));
  EXPECT_EQ(Cell(list, 0, ColName), "b.zip");
  EXPECT_FALSE(fs::exists(dir_ / "a.zip"));
  EXPECT_FALSE(win_->DownloadList().At(0).Killed());

  // The other one runs to its end and leaves the list with its file complete.
  server_.ReleaseStalls();
  ASSERT_TRUE(RunLoopUntil([&] { return list->rowCount() == 0; }));
  EXPECT_EQ(ReadWholeFile(dir_ / "b.zip"), std::string(100000, 'd'));
  EXPECT_TRUE(requesters_.Asked().empty());
}

TEST_F(TDownloaderWinTest, StopAllStopsEveryDownload) {
  win_->AddNewDownload(server_.Url("/a.zip"), dir_ / "a.zip", 0);
  win_->AddNewDownload(server_.Url("/b.zip"), dir_ / "b.zip", 0);
  ASSERT_TRUE(server_.WaitForStalled(2, 20s));
  win_->StopAllButton()->click();
  ASSERT_TRUE(RunLoopUntil([&] { return win_->ListView()->rowCount() == 0; }));
  EXPECT_FALSE(fs::exists(dir_ / "a.zip"));
  EXPECT_FALSE(fs::exists(dir_ / "b.zip"));
}

} // namespace
} // namespace orvani::test
