// The program's windows as they first open, under the offscreen platform: each wholly on the
// screen of the main window and at a size that shows all of its content (the main window at the
// size its default page view asks for, as far as the screen allows; the bookmark name window
// with room for an address; the download list with every column whole).
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include "app/programwindows_qt.h"
#include "bookmarks/bookmarknamewin_qt.h"
#include "bookmarks/bookmarkwindow_qt.h"
#include "browser/mainwintestenv.h"
#include "browser/textinputunit_qt.h"
#include "downloads/downloaderunit_qt.h"
#include "history/historywinunit_qt.h"
#include "platform/aboutunit_qt.h"
#include "platform/qt/drawarea_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"
#include "search/websearchunit_qt.h"
#include "settings/prefswinunit_qt.h"

namespace orvani::test {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

class ProgramWindows : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // Every test opens the windows for the first time.
    const std::string geometry = TMainWindowEnvironment::Home() + "/windows.geometry";
    std::filesystem::remove(geometry);
    SetWindowGeometryFile(geometry);
    CreateProgramWindows(*TApplication::Instance());
    MainWindow->show();
    ASSERT_TRUE(WaitExposed(*MainWindow));
  }
  void TearDown() override {
    DisposeProgramWindows();
    TMainWindowTest::TearDown();
  }

  static QRect Area() { return MainWindow->screen()->availableGeometry(); }

  // Shown, on the main window's screen, wholly, and not smaller than its content needs.
  static void ExpectWellPlaced(QWidget* window, const char* name) {
    ASSERT_NE(window, nullptr) << name;
    ASSERT_TRUE(PumpUntil([window] { return window->isVisible(); })) << name;
    QCoreApplication::processEvents();
    EXPECT_EQ(window->screen(), MainWindow->screen()) << name;
    EXPECT_TRUE(Area().contains(window->frameGeometry()))
        << name << " at " << window->frameGeometry().x() << "," << window->frameGeometry().y()
        << " " << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    if (window != MainWindow) {
      EXPECT_TRUE(window->frameGeometry().intersects(MainWindow->frameGeometry()))
          << name << " opens over the main window";
    }
    const QSize needed = window->minimumSizeHint().boundedTo(Area().size());
    EXPECT_GE(window->width(), needed.width()) << name;
    EXPECT_GE(window->height(), needed.height()) << name;
  }
};

TEST_F(ProgramWindows, EveryWindowOpensWhollyOnTheMainWindowsScreen) {
  ExpectWellPlaced(MainWindow, "main window");
  // The main window small, in the screen's bottom right corner: the others open over it, and
  // yet wholly on the screen.
  MainWindow->setGeometry(Area().right() - 300, Area().bottom() - 200, 300, 200);
  QCoreApplication::processEvents();
  MainWindow->CurrentPage->Url = "http://example.com/page";
  MainWindow->CurrentPage->Title = "A page title";
  MainWindow->HistoryMenu();
  ExpectWellPlaced(HistoryWin, "history");
  MainWindow->OpenSettings();
  ExpectWellPlaced(PrefsWin, "settings");
  MainWindow->DownloadsMenu();
  ExpectWellPlaced(DownloaderWin, "downloads");
  MainWindow->SearchEngineMenu();
  ExpectWellPlaced(WebSearchWindow, "search engines");
  MainWindow->AddBookmark();
  ExpectWellPlaced(BookmarkNameWin, "bookmark name");
  MainWindow->EditBookmarks();
  ExpectWellPlaced(BookmarkWindow, "bookmark manager");
  MainWindow->MoreTextClick();
  ExpectWellPlaced(TextInputWin, "long text");
  AboutOrvani();
  ExpectWellPlaced(AboutWin, "about");
}

TEST_F(ProgramWindows, TheMainWindowOpensAtItsDefaultViewAsFarAsTheScreenAllows) {
  // Not two thirds of the screen: the size the content asks for, bounded by the screen.
  const QSize wanted = MainWindow->sizeHint();
  EXPECT_EQ(MainWindow->width(), std::min(wanted.width(), Area().width()));
  EXPECT_GT(MainWindow->height(), Area().height() * 2 / 3);
  EXPECT_LE(MainWindow->frameGeometry().height(), Area().height());
}

TEST_F(ProgramWindows, TheBookmarkNameWindowHasRoomForAnAddressAndItsTitle) {
  MainWindow->CurrentPage->Url = "http://example.com/page";
  MainWindow->AddBookmark();
  ASSERT_TRUE(PumpUntil([] { return BookmarkNameWin->isVisible(); }));
  QLineEdit* url = BookmarkNameWin->UrlField();
  EXPECT_GE(url->width(), TextWidth(url, "https://www.example.com/a/page/of/some/length"));
  EXPECT_GE(BookmarkNameWin->width(), 2 * TextWidth(BookmarkNameWin, "Bookmark settings"));
  EXPECT_EQ(url->placeholderText(), "URL");
  EXPECT_EQ(BookmarkNameWin->TitleField()->placeholderText(), "Title");
}

TEST_F(ProgramWindows, TheDownloadListShowsEveryColumnWhole) {
  MainWindow->DownloadsMenu();
  ASSERT_TRUE(PumpUntil([] { return DownloaderWin->isVisible(); }));
  auto* list = DownloaderWin->findChild<QTableWidget*>("DownloadList");
  ASSERT_NE(list, nullptr);
  QHeaderView* header = list->horizontalHeader();
  for (int column = 0; column < list->columnCount(); ++column) {
    const QString title = list->horizontalHeaderItem(column)->text();
    EXPECT_GE(header->sectionSize(column), TextWidth(header, title)) << title.toStdString();
  }
  EXPECT_GE(header->sectionSize(4), TextWidth(list, "1023.9kbytes/s"));
  // Nothing is cut off at the right.
  EXPECT_LE(header->length(), list->viewport()->width());
}

} // namespace
} // namespace orvani::test
