// The main window's structure and state under the offscreen platform: the component tree, the
// menus, the stored zoom, the loading state, the status bar and status timer, opening, closing
// and Quit, and the scripting commands it answers.
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <fstream>
#include <sstream>

#include "browser/mainwintestenv.h"
#include "platform/aboutunit_qt.h"
#include "platform/os/arexxhost.h"
#include "platform/qt/drawarea_qt.h"
#include "platform/qt/menus_qt.h"
#include "platform/qt/sleep_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"
#include "platform/ssldisplayunit_qt.h"
#include "protocol/fetchstatus.h"
#include "search/websearchunit_qt.h"
#include "session/loadingpagewin_qt.h"
#include "session/wrpstartthread.h"
#include "settings/prefswinunit_qt.h"
#include "support/wholefile.h"

namespace orvani::test {
namespace {

// Builds the real main window for each test and compares its parts, menus, loading state, status
// line, closing and script commands with fixed expectations. Page requests go to a server double,
// which can hold its answers back so that the loading state stands still while it is inspected.
// Tests set globals and settings before OpenWindow where the window reads them on opening, and
// wait for it to be idle before they check results. Several tests call handlers such as TimerEvent
// directly, so the outcome does not depend on real time.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TMainWindowEnvironment);

// The object names of a group's direct children that are widgets, in layout order.
std::vector<std::string> ChildrenInOrder(QWidget* group) {
  // Gives each layout entry a printable form, so that one comparison covers names and order. A
  // widget without an object name appears as its quoted text, such as "'  Zoom'", and a stretch as
  // "<space>". Nested layouts are left out.
  std::vector<std::string> names;
  QLayout* layout = group->layout();
  for (int i = 0; i < layout->count(); ++i) {
    if (QWidget* w = layout->itemAt(i)->widget()) {
      names.push_back(w->objectName().isEmpty()
                          ? ("'" + w->property("text").toString().toStdString() + "'")
                          : w->objectName().toStdString());
    } else if (layout->itemAt(i)->spacerItem()) {
      names.push_back("<space>");
    }
  }
  return names;
}

using MainWindowStructure = TMainWindowTest;

TEST_F(MainWindowStructure, ComponentTreeInOrder) {
  OpenWindow();
  TMainWindow& w = *window;
  EXPECT_EQ(w.windowTitle(), "Orvani");
  EXPECT_EQ(WindowId(&w), "ORVN");
  EXPECT_EQ(HelpNode(&w), "MainWindow");
  EXPECT_EQ(ChildrenInOrder(w.UrlField->parentWidget()),
            (std::vector<std::string>{"BackButton", "ForwardButton", "StopButton", "UrlField",
                                      "ClearUrlButton", "EditPanelButton"}));
  EXPECT_EQ(w.UrlField->text(), "https://");
  EXPECT_EQ(w.ClearUrlButton->text(), "X");
  EXPECT_EQ(w.EditPanelButton->text(), "V");
  // The three navigation buttons share one help node and must carry a picture of their own.
  for (QPushButton* nav : {w.BackButton, w.ForwardButton, w.StopButton}) {
    EXPECT_FALSE(nav->icon().isNull());
    EXPECT_EQ(nav->iconSize(), QSize(16, 16)); // our own pictures, not the icon theme's
    EXPECT_EQ(HelpNode(nav), "NaviButtons");
  }
  EXPECT_EQ(
      ChildrenInOrder(w.EditPanel),
      (std::vector<std::string>{"ReGetButton", "ReloadButton", "'  Zoom'", "ZoomChoice", "<space>",
                                "'  Send Text:'", "SendTextField", "MoreTextButton", "SendButton",
                                "SendReturnButton", "SendBackspaceButton"}));
  EXPECT_FALSE(w.EditPanel->isHidden());
  EXPECT_EQ(w.SendBackspaceButton->text(), "Send Backspace");
  EXPECT_EQ(w.MoreTextButton->text(), "...");

  ASSERT_EQ(w.ZoomChoice->count(), 13);
  EXPECT_EQ(w.ZoomChoice->itemText(0), "0.5");
  EXPECT_EQ(w.ZoomChoice->itemText(8), "1.3");
  EXPECT_EQ(w.ZoomChoice->itemText(12), "2.5");
  EXPECT_EQ(w.GetZoom(), "0.8"); // the stored default "1" matches no entry

  // The size hint is the preferred size of the page area; the wide minimum and maximum let the
  // user resize the window freely around it.
  EXPECT_EQ(w.PageView->sizeHint(), QSize(601, 850));
  EXPECT_EQ(w.PageView->minimumSize(), QSize(100, 50));
  EXPECT_EQ(w.PageView->maximumSize(), QSize(10000, 10000));
  EXPECT_FALSE(w.VScroller->isHidden());
  EXPECT_FALSE(w.HScroller->isHidden());

  EXPECT_TRUE(w.DownloadBar->isHidden());
  EXPECT_EQ(ChildrenInOrder(w.DownloadBar),
            (std::vector<std::string>{"DownloadLabel", "<space>", "DownloadButton",
                                      "OpenInKinevoButton", "DismissButton"}));
  EXPECT_EQ(w.OpenInKinevoButton->text(), "Open in Kinevo");

  EXPECT_EQ(ChildrenInOrder(w.StatusBar),
            (std::vector<std::string>{"StatusLine", "Gauge", "Logo", "SSLIndicator"}));
  EXPECT_FALSE(w.SSLIndicator->IsSSLOn()); // the server is plain http
  EXPECT_EQ(w.StatusLine->text(), "Idle");
  EXPECT_TRUE(w.Gauge->isHidden());
  // Holds although the gauge is hidden: its size is fixed and does not come from the layout.
  EXPECT_EQ(w.Gauge->size(), QSize(100, 20));
  EXPECT_EQ(w.Gauge->maximum(), 100);
  EXPECT_EQ(w.Gauge->value(), 0);
  EXPECT_EQ(w.Logo->size(), QSize(48, 16));

  EXPECT_EQ(w.StatusTimer.Interval(), 500u);
  EXPECT_EQ(w.MoveTimer.Interval(), 100u);
  EXPECT_FALSE(w.MoveTimer.Enabled());
  // No page has been loaded yet, so the server version is still -1 and the position lookup is off.
  EXPECT_EQ(w.ServerMajor, -1);
  EXPECT_EQ(w.ServerMinor, -1);
  EXPECT_FALSE(w.PosLookupAvailable);
  EXPECT_TRUE(w.RunningRequests.empty());
  EXPECT_TRUE(w.CurrentPage->Url.empty());
  // Zero means that no request is running; the timer test below relies on the same meaning.
  EXPECT_EQ(ThreadStartTime.load(), 0u);
}

// One expected entry of the menu strip. A separator is written with an empty item text.
struct TMenuRow {
  const char* menu;
  const char* item;
  const char* shortcut;
  int tag;
  bool enabled;
};

TEST_F(MainWindowStructure, MenuStripWithShortcutsAndTags) {
  OpenWindow();
  const QList<QAction*> menus = window->menuBar()->actions();
  std::vector<std::string> titles;
  for (QAction* m : menus) {
    titles.push_back(m->text().toStdString());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Settings", "Bookmarks", "About"}));

  // The rows follow the strip from left to right and each menu from top to bottom, because they
  // are compared by position.
  const TMenuRow rows[] = {
      {"File", "Downloads", "Ctrl+D", 0, true},
      {"File", "History", "Ctrl+H", 0, true},
      {"File", "Search Engines", "Ctrl+S", 0, true},
      {"File", "Translate Webpage", "", 0, true},
      {"File", "Quit", "Ctrl+Q", 0, true},
      {"Edit", "Copy URL", "Ctrl+U", 0, true},
      {"Edit", "URL as QR code", "", 0, true},
      {"Edit", "Copy Text", "Ctrl+C", 1, true},
      {"Edit", "Get Server Clipboard", "Ctrl+X", 0, true},
      {"Edit", "Paste Text", "Ctrl+V", 0, true},
      {"Settings", "MUI ...", "", 0, true},
      {"Settings", "Settings ...", "", 0, true},
      {"Bookmarks", "Create Bookmark", "Ctrl+B", 0, true},
      {"Bookmarks", "Manage Bookmarks", "", 0, true},
      {"Bookmarks", "", "", 0, true}, // the separator
      {"About", "Orvani...", "", 0, true},
      {"About", "MUI...", "", 0, true},
      {"About", "Check for Updates", "", 0, true},
  };
  // Runs on across all menus instead of starting again for each one.
  size_t row = 0;
  for (QAction* menuAction : menus) {
    for (QAction* item : menuAction->menu()->actions()) {
      // Stops the test before a surplus menu item could make it read past the end of the table.
      ASSERT_LT(row, std::size(rows));
      const TMenuRow& expected = rows[row++];
      EXPECT_EQ(menuAction->text().toStdString(), expected.menu);
      EXPECT_EQ(item->text().toStdString(), expected.item);
      EXPECT_EQ(item->shortcut().toString().toStdString(), expected.shortcut) << expected.item;
      EXPECT_EQ(MenuItemTag(item), expected.tag) << expected.item;
      EXPECT_EQ(item->isEnabled(), expected.enabled) << expected.item;
      EXPECT_EQ(item->isSeparator(), std::string(expected.item).empty());
    }
  }
  // Catches the opposite case, a strip with fewer items than the table, which the loop alone would
  // let pass.
  EXPECT_EQ(row, std::size(rows));
  // Counts the two commands and the separator. With no bookmarks stored, the menu holds nothing
  // else.
  EXPECT_EQ(window->FixedBookmarkItems, 3);
  EXPECT_EQ(window->BookmarksMenu->actions().size(), 3);

  // Index 3 is "Translate Webpage", the fourth item of the File menu in the table above.
  QMenu* translate = menus[0]->menu()->actions()[3]->menu();
  ASSERT_NE(translate, nullptr);
  std::vector<std::pair<std::string, int>> entries;
  for (QAction* a : translate->actions()) {
    entries.emplace_back(a->text().toStdString(), MenuItemTag(a));
  }
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, int>>{{"to English", 0},
                                                               {"to German", 1},
                                                               {"to French", 2},
                                                               {"to Spanish", 3},
                                                               {"to Prefs", 4}}));
}

TEST_F(MainWindowStructure, ContextMenusOfPageViewAndUrlField) {
  OpenWindow();
  // The two link items start out disabled, while "Save Image" is available from the beginning.
  std::vector<std::pair<std::string, bool>> page;
  for (QAction* a : window->PageMenu->actions()) {
    page.emplace_back(a->text().toStdString(), a->isEnabled());
  }
  EXPECT_EQ(page, (std::vector<std::pair<std::string, bool>>{
                      {"Download link", false}, {"Copy link", false}, {"Save Image", true}}));
  EXPECT_EQ(window->DownloadLinkItem, window->PageMenu->actions()[0]);
  EXPECT_EQ(window->CopyLinkItem, window->PageMenu->actions()[1]);
  // With this policy Qt emits a signal for the right click and leaves the menu to the window. For
  // the URL field it also keeps the line edit's built-in menu away.
  EXPECT_EQ(window->PageView->contextMenuPolicy(), Qt::CustomContextMenu);

  std::vector<std::string> url;
  for (QAction* a : window->UrlMenu->actions()) {
    url.push_back(a->text().toStdString());
  }
  EXPECT_EQ(url, (std::vector<std::string>{"Copy URL", "Paste URL", "URL as QR code"}));
  EXPECT_EQ(window->UrlField->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(MainWindowStructure, SecureIndicatorFollowsTheServersScheme) {
  // Upper case on purpose: the scheme has to be recognised regardless of case. It is set before
  // the window is built, which is when the indicator takes its state.
  OrvaniBaseURL = "HTTPS://wrp.example:8443";
  OpenWindow();
  EXPECT_TRUE(window->SSLIndicator->IsSSLOn());
  window->SetSSLIndicator(false);
  EXPECT_FALSE(window->SSLIndicator->IsSSLOn());
}

// The item of the menu strip with that title in the menu of that title.
QAction* MenuItem(TMainWindow& w, const char* menu, const char* item) {
  // Searches the items directly in the menus, without submenus, and returns nullptr when the title
  // is not there.
  for (QAction* m : w.menuBar()->actions()) {
    if (m->text() == menu) {
      for (QAction* a : m->menu()->actions()) {
        if (a->text() == item) {
          return a;
        }
      }
    }
  }
  return nullptr;
}

TEST_F(MainWindowStructure, AboutAndSearchEnginesItemsOpenTheirWindows) {
  OpenWindow();
  TAboutWin about;
  // The menu item shows whatever window the global points to, so a local one serves here and is
  // taken out again before it goes out of scope.
  AboutWin = &about;
  MenuItem(*window, "About", "Orvani...")->trigger();
  EXPECT_TRUE(about.isVisible());
  AboutWin = nullptr;

  CreateWebSearchWindow();
  MenuItem(*window, "File", "Search Engines")->trigger();
  EXPECT_TRUE(WebSearchWindow->isVisible());
  // A search from it closes it and loads the result.
  window->SearchStartEvent("http://example.com/found");
  // The search window closes within the call, before the page has loaded.
  EXPECT_FALSE(WebSearchWindow->isVisible());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(window->CurrentPage->Url, "http://example.com/found");
  DestroyWebSearchWindow();
}

TEST_F(MainWindowStructure, SettingsItemOpensTheSettingsWindowBuildingItOnFirstUse) {
  OpenWindow();
  // Changed after the main window was built, so the field shows "fi" only if the settings window
  // reads the settings when it opens.
  Prefs->SetLanguages("fi");
  ASSERT_EQ(PrefsWin, nullptr); // not built at start
  MenuItem(*window, "Settings", "Settings ...")->trigger();
  ASSERT_NE(PrefsWin, nullptr);
  EXPECT_TRUE(PrefsWin->isVisible());
  EXPECT_EQ(PrefsWin->LanguagesField()->text(), "fi");
  TPrefsWin* first = PrefsWin;
  // Closing must not destroy the window: the pointer is compared after the second opening.
  PrefsWin->close();
  MenuItem(*window, "Settings", "Settings ...")->trigger();
  EXPECT_EQ(PrefsWin, first) << "built once, then shown and hidden";
  EXPECT_TRUE(PrefsWin->isVisible());
  // Later tests expect to find no settings window, as the check for nullptr above does.
  DestroyPrefsWin();
}

class StoredZoom : public TMainWindowTest {
  // SetUp calls this after the settings are created and before the window exists, so the window
  // finds 1.2 as its stored zoom.
  void ChangeSettings() override { Prefs->SetZoom("1.2"); }
};

// Selecting the stored entry while the window is built must not count as a choice by the user, or
// opening the window would send a request.
TEST_F(StoredZoom, IsSelectedWithoutLoadingAnything) {
  OpenWindow();
  EXPECT_EQ(window->GetZoom(), "1.2");
  EXPECT_FALSE(window->RequestInProgress());
  EXPECT_TRUE(window->RunningRequests.empty());
  EXPECT_TRUE(server.Requests().empty());
}

using LoadingState = TMainWindowTest;

TEST_F(LoadingState, DisablesExactlyTheNavigationAndEditPartsWhileStopAndVWork) {
  // The double takes the request but holds its answer until ReleaseStalls, which keeps the window
  // in its loading state for the checks.
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  OpenWindow();
  TMainWindow& w = *window;
  // Shown first, so that the check further down can see loading hide it.
  w.DownloadBar->show();
  w.UrlField->setText("http://example.com/");
  w.UrlAck();
  ASSERT_TRUE(server.WaitForRequests(1, "/"));

  EXPECT_TRUE(w.RequestInProgress());
  // ZoomChoice and SendButton lie inside EditPanel and are disabled with it, since Qt reports a
  // child of a disabled widget as disabled.
  for (QWidget* disabled :
       {static_cast<QWidget*>(w.BackButton), static_cast<QWidget*>(w.ForwardButton),
        static_cast<QWidget*>(w.UrlField), w.EditPanel, static_cast<QWidget*>(w.ClearUrlButton),
        static_cast<QWidget*>(w.ZoomChoice), static_cast<QWidget*>(w.SendButton)}) {
    EXPECT_FALSE(disabled->isEnabled()) << disabled->objectName().toStdString();
  }
  for (QWidget* enabled :
       {static_cast<QWidget*>(w.StopButton), static_cast<QWidget*>(w.EditPanelButton),
        static_cast<QWidget*>(w.PageView), static_cast<QWidget*>(w.VScroller),
        static_cast<QWidget*>(w.HScroller), static_cast<QWidget*>(w.menuBar())}) {
    EXPECT_TRUE(enabled->isEnabled()) << enabled->objectName().toStdString();
  }
  EXPECT_TRUE(w.DownloadBar->isHidden());
  EXPECT_EQ(w.StatusLine->text(), "Loading Page");
  EXPECT_TRUE(w.StatusTimer.Enabled());
  EXPECT_FALSE(w.Gauge->isHidden());
  EXPECT_EQ(w.Gauge->value(), 0);
  EXPECT_EQ(w.RunningRequests.size(), 1u);

  // "V" still toggles the edit panel.
  w.EditPanelButton->click();
  // isHidden looks at the panel's own flag, so the toggle can be tested although the panel is
  // disabled at this moment.
  EXPECT_TRUE(w.EditPanel->isHidden());
  w.EditPanelButton->click();
  EXPECT_FALSE(w.EditPanel->isHidden());

  server.ReleaseStalls();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(w.StatusLine->text(), "Loading finished");
  EXPECT_FALSE(w.StatusTimer.Enabled());
  EXPECT_TRUE(w.Gauge->isHidden());
  for (QWidget* back : {static_cast<QWidget*>(w.BackButton), static_cast<QWidget*>(w.UrlField),
                        w.EditPanel, static_cast<QWidget*>(w.ClearUrlButton)}) {
    EXPECT_TRUE(back->isEnabled());
  }
}

TEST_F(LoadingState, StopButtonWorksWhileLoading) {
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  OpenWindow();
  window->UrlField->setText("http://example.com/");
  window->UrlAck();
  ASSERT_TRUE(server.WaitForRequests(1, "/"));
  window->StopButton->click();
  // Checked without waiting: the click itself ends the request, even though the server has not
  // answered yet.
  EXPECT_FALSE(window->RequestInProgress());
  EXPECT_EQ(window->StatusLine->text(), "Stopped");
  EXPECT_TRUE(window->StopButton->isEnabled());
  // Lets the double finish the request it is still holding.
  server.ReleaseStalls();
}

using StatusBar = TMainWindowTest;

TEST_F(StatusBar, TextOf81BytesIsShownWholeOneOf82IsShortened) {
  OpenWindow();
  // 80 letters and the "b" make 81 bytes, the longest text that is shown unchanged.
  const std::string text81 = std::string(80, 'a') + "b";
  window->SetStatusText(text81);
  EXPECT_EQ(window->StatusLine->text().toStdString(), text81);
  EXPECT_EQ(window->StatusText, text81);

  const std::string text82 = "X" + text81;
  window->SetStatusText(text82);
  // The end of the text is kept: of the 82 bytes the leading "X" is dropped and the last 81 follow
  // the dots. StatusText still holds the whole text.
  EXPECT_EQ(window->StatusLine->text().toStdString(), "..." + text81);
  EXPECT_EQ(window->StatusText, text82);
}

TEST_F(StatusBar, KeepsItsHeightWithAndWithoutTheGauge) {
  OpenWindow();
  // Lets pending layout work finish, so that the heights measured next are the settled ones.
  QCoreApplication::processEvents();
  const int bar = window->StatusBar->height();
  const int view = window->PageView->height();
  // A page request is sized for the view it will be shown in, gauge or not.
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  window->UrlField->setText("http://example.com/sized");
  window->UrlAck();
  ASSERT_TRUE(window->Gauge->isVisible());
  QCoreApplication::processEvents();
  EXPECT_EQ(window->StatusBar->height(), bar);
  EXPECT_EQ(window->PageView->height(), view);
  ASSERT_TRUE(server.WaitForRequests(1, "/"));
  // The height sent with the request equals the one measured while idle. If the gauge made the
  // status bar taller, the page would be requested too low for the view.
  EXPECT_EQ(Field(FormPosts()[0], "h"), std::to_string(view));
  server.ReleaseStalls();
  ASSERT_TRUE(WaitIdle());
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->Gauge->isVisible());
  EXPECT_EQ(window->StatusBar->height(), bar);
}

TEST_F(StatusBar, AutoHideOnlyWithTheHideStatusSetting) {
  OpenWindow();
  // Without the setting the call has no effect; with it the same call hides the bar.
  window->AutoHideStatus(true);
  EXPECT_FALSE(window->StatusBar->isHidden());
  Prefs->SetHideStatus(true);
  window->AutoHideStatus(true);
  EXPECT_TRUE(window->StatusBar->isHidden());
  window->AutoHideStatus(false);
  EXPECT_FALSE(window->StatusBar->isHidden());
}

TEST_F(StatusBar, TimerShowsStatusPercentAndElapsedTime) {
  OpenWindow();
  uint32_t now = 0;
  // Replaces the window's clock, so the test sets the elapsed time itself.
  window->TickCount = [&now] { return now; };
  ThreadStartTime = 4000000000u;
  // One hour in milliseconds. The sum stays below 2^32, so nothing wraps yet, and the time reads
  // "60:00" because minutes are not carried into hours.
  now = ThreadStartTime + 3600000;
  SetStatus(33, "Parse HTML");
  window->TimerEvent();
  EXPECT_EQ(window->StatusLine->text(), "Parse HTML 60:00");
  EXPECT_EQ(window->StatusText, "Parse HTML");
  EXPECT_EQ(window->Gauge->value(), 33);
  EXPECT_TRUE(window->StatusTimer.Enabled());

  // Across a wrap of the tick counter, with a text too long to be shortened by the status line.
  ThreadStartTime = 0xFFFFFFFFu - 1000;
  now = ThreadStartTime + 65000; // wraps past 2^32
  ASSERT_LT(now, ThreadStartTime.load());
  const std::string longText(100, 'L');
  // 250 is beyond the gauge's range and must end up as its maximum of 100.
  SetStatus(250, longText);
  window->TimerEvent();
  EXPECT_EQ(window->StatusLine->text().toStdString(), longText + " 01:05");
  EXPECT_EQ(window->Gauge->value(), 100);

  // With no start time the next tick switches the timer off and leaves the text as it is.
  ThreadStartTime = 0;
  window->SetStatusText("Idle");
  window->TimerEvent();
  EXPECT_FALSE(window->StatusTimer.Enabled());
  EXPECT_EQ(window->StatusLine->text(), "Idle");
}

using OpenAndClose = TMainWindowTest;

TEST_F(OpenAndClose, ShowLoadsThePendingUrlOnceAndInstallsTheScriptCommands) {
  NextUrlToLoad = "http://example.com/start";
  OpenWindow();
  // The pending address is taken out as the window opens, so it cannot be loaded a second time.
  EXPECT_TRUE(NextUrlToLoad.empty());
  EXPECT_EQ(window->UrlField->text(), "http://example.com/start");
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(FormPosts().size(), 1u);
  EXPECT_EQ(Field(FormPosts()[0], "url"), "http://example.com/start");

  const TPortReply status = ApplicationARexxHost().Execute("GETSTATUS");
  EXPECT_EQ(status.Rc, 0);
  EXPECT_EQ(status.Result, "Idle");
}

TEST_F(OpenAndClose, WithoutAServerTheWindowSleeps) {
  // The fixture has set a server address; without one the window has to wait instead of loading.
  OrvaniBaseURL.clear();
  NextUrlToLoad = "http://example.com/later";
  TLoadingPageWin waiting;
  LoadingPageWin = &waiting;
  OpenWindow();
  EXPECT_TRUE(WindowAsleep(window.get()));
  EXPECT_TRUE(waiting.isVisible());
  // The pending address is kept for the time when a server is there.
  EXPECT_EQ(NextUrlToLoad, "http://example.com/later");
  EXPECT_TRUE(server.Requests().empty());
  // A URL sent to the port meanwhile waits for the server, in place of the earlier one.
  EXPECT_EQ(ApplicationARexxHost().Execute("URL http://example.com/scripted").Rc, 0);
  EXPECT_EQ(NextUrlToLoad, "http://example.com/scripted");
  EXPECT_TRUE(requesters.Asked().empty());

  // A session result without a session (none was started): the waiting window closes and the
  // window wakes, and nothing is loaded.
  ASSERT_TRUE(OnWRPThreadEvent);
  OnWRPThreadEvent(nullptr);
  EXPECT_FALSE(waiting.isVisible());
  LoadingPageWin = nullptr;
  EXPECT_FALSE(WindowAsleep(window.get()));
  EXPECT_TRUE(requesters.Asked().empty());
  EXPECT_FALSE(window->RequestInProgress());
  EXPECT_EQ(NextUrlToLoad, "http://example.com/scripted");
}

TEST_F(OpenAndClose, QuitWritesTheSettingsAndClosesTheWindow) {
  OpenWindow();
  // Picking an entry may start a page request, so the test waits for idle before it quits.
  window->ZoomChoice->setCurrentIndex(6); // "1.1"
  ASSERT_TRUE(WaitIdle());
  // Removes the earlier file, so what is read below was written by quitting.
  std::filesystem::remove(settingsFile_);
  window->QuitEvent();
  EXPECT_FALSE(window->isVisible());
  EXPECT_NE(ReadWholeFile(settingsFile_).find("Zoom=1.1"), std::string::npos);
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST_F(OpenAndClose, ClosingWritesTheSettings) {
  OpenWindow();
  Prefs->SetLanguages("de,en");
  // Closing the window in the ordinary way saves the settings just as Quit does.
  window->close();
  EXPECT_NE(ReadWholeFile(settingsFile_).find("Languages=de,en"), std::string::npos);
}

TEST_F(OpenAndClose, ASettingsFileThatCannotBeWrittenIsShownToTheUser) {
  OpenWindow();
  DestroyPrefs();
  // The drawer in this path does not exist, so writing the file must fail.
  CreatePrefs(TMainWindowEnvironment::Home() + "/no such drawer/Orvani.ini");
  window->QuitEvent();
  ASSERT_EQ(requesters.Asked().size(), 1u);
  EXPECT_EQ(requesters.Asked()[0].Title, "Message");
  EXPECT_NE(requesters.Asked()[0].Text.find("no such drawer"), std::string::npos);
  // The failed write is reported once and does not keep the window open.
  EXPECT_FALSE(window->isVisible());
  DestroyPrefs(); // its own write fails too; that one goes to standard output
  // Puts usable settings back for TearDown, which destroys the window and then the settings.
  CreatePrefs(settingsFile_);
}

using ScriptCommands = TMainWindowTest;

TEST_F(ScriptCommands, UrlLoadsWhenIdleQueuesWhileBusyAndStatusFollows) {
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  OpenWindow();
  TARexxHost& host = ApplicationARexxHost();
  EXPECT_EQ(host.Execute("URL http://example.com/one").Rc, 0);
  ASSERT_TRUE(server.WaitForRequests(1, "/"));
  EXPECT_EQ(window->UrlField->text(), "http://example.com/one");
  // The answer follows the window's request, so it stays "Busy" until the double releases the
  // page.
  EXPECT_EQ(host.Execute("GETSTATUS").Result, "Busy");

  EXPECT_EQ(host.Execute("URL http://example.com/two").Rc, 0);
  EXPECT_EQ(host.Execute("URL http://example.com/three").Rc, 0);
  // There is room for one waiting address: "three" replaces "two", which is not requested at all.
  EXPECT_EQ(NextUrlToLoad, "http://example.com/three");
  EXPECT_EQ(host.Execute("TOFRONT").Rc, 0);

  server.ReleaseStalls();
  // Both conditions are needed. The window could be idle for a moment between the two loads, and
  // the second post arrives before its page is finished.
  ASSERT_TRUE(PumpUntil([&] { return FormPosts().size() == 2 && !window->RequestInProgress(); }));
  EXPECT_EQ(host.Execute("GETSTATUS").Result, "Idle");
  const auto posts = FormPosts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(Field(posts[1], "url"), "http://example.com/three");
  EXPECT_TRUE(NextUrlToLoad.empty());
}

} // namespace
} // namespace orvani::test
