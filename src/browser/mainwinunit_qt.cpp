// The main window's creation and destruction, its opening and closing, and the interfaces through
// which page requests and the scripting port reach it. Its components are built in
// mainwinbuild_qt.cpp.
#include "browser/mainwinunit_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QtMath>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/session.h"
#include "browser/guardedaction.h"
#include "browser/zoomchoice.h"
#include "platform/aboutunit_qt.h"
#include "platform/os/requesters.h"
#include "platform/os/threads.h"
#include "platform/qt/drawarea_qt.h"
#include "platform/qt/sleep_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"
#include "platform/ssldisplayunit_qt.h"
#include "protocol/fetchstatus.h"
#include "protocol/getposthreadunit.h"
#include "search/searchurl.h"
#include "session/loadingpagewin_qt.h"
#include "session/wrpstartthread.h"
#include "settings/prefsunit.h"

namespace orvani {

TMainWindow* MainWindow = nullptr;

TMainWindow::TMainWindow()
    : Loads(*this, *Prefs), CurrentPage(&Loads.Shown()), RunningRequests(Loads.RunningRequests()),
      TickCount(GetTickCount), FetchRunning([this] { return Loads.Fetching(); }) {
  PosLookupAvailable = false;
  ServerMajor = -1;
  ServerMinor = -1;
  OnSearchStart = [this](const std::string& url) { RunGuarded([&] { SearchStartEvent(url); }); };
  ScrollToTop = false;
  SetHelpNode(this, "MainWindow");
  OnWRPThreadEvent = [this](TWRPStartThread* sender) {
    RunGuarded([&] { WRPThreadEvent(*this, sender); });
  };
  Loads.OnResult = [this](TPageResult& result) { RunGuarded([&] { ThreadEvent(result); }); };
  OnPictureRows = [this](const TArrivingRows& rows) {
    RunGuarded([&] { PictureRowsEvent(rows); });
  };

  // Qt has no alternate (zoomed) geometry nor a screen title; the window identifier keeps
  // position and size between runs.
  SetWindowId(this, "ORVN");
  setWindowTitle("Orvani");

  auto* central = new QWidget(this);
  central->setObjectName("MainGroup");
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);
  setCentralWidget(central);
  BuildTopRow(central);
  BuildEditPanel(central);
  BuildPageArea(central);
  BuildDownloadBar(central);
  BuildStatusBar(central);

  BuildMenus();
  BuildContextMenus();
  BuildKeys();
  WirePageInput();
  FixedBookmarkItems = static_cast<int>(BookmarksMenu->actions().size());
  LoadBookmarks();

  StatusTimer.OnTimer = [this](TTimer&) { RunGuarded([this] { TimerEvent(); }); };
  StatusTimer.SetEnabled(false);
  MoveTimer.SetEnabled(false);
  ResizeTimer.OnTimer = [this](TTimer&) { RunGuarded([this] { ResizeTimerEvent(); }); };
  ResizeTimer.SetEnabled(false);
  ThreadStartTime = 0;
  MainWindow = this;
}

TMainWindow::~TMainWindow() {
  SaveBookmarksAtEnd();
  if (MainWindow == this) {
    MainWindow = nullptr;
  }
  // Results of a fetch still running no longer reach this window; the fetch is waited for, so
  // that nothing writes into the page records below once they are gone.
  Loads.OnResult = nullptr;
  OnPictureRows = nullptr;
  OnWRPThreadEvent = nullptr;
  OnSearchStart = nullptr;
  // Link lookups answer this window only; the lookup thread ends with it.
  OnGotPosition = nullptr;
  KillThread();
  ApplicationARexxHost().ClearCommands();
  // The owner releases the page shown and the records still running when it goes.
  Loads.ReleaseFetch();
}

// Runs on each show made by the program, not just the first, so WinShowEvent must bear being
// repeated.
void TMainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window restored by the window system is not opened anew.
  if (!event->spontaneous()) {
    RunGuarded([this] { WinShowEvent(); });
  }
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  // QuitEvent has already written the settings and called KillThread when it sets quitting_, so
  // neither is repeated here. The event is accepted in both cases: a failed settings write does
  // not keep the window open.
  if (!quitting_) {
    RunGuarded([this] { CloseEvent(); });
  }
  event->accept();
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  WindowResized();
}

void TMainWindow::WinShowEvent() {
  // An empty base URL means that there is no session to load from yet. The window sleeps behind
  // the waiting window until WakeMainWindow is called, and a URL in NextUrlToLoad is kept, not
  // used up.
  if (OrvaniBaseURL.empty()) {
    SetWindowSleep(this, true);
    if (LoadingPageWin != nullptr) {
      BringWindowToFront(LoadingPageWin);
    }
  } else if (!NextUrlToLoad.empty()) {
    UrlField->setText(SystemToQString(NextUrlToLoad));
    // Cleared before the load starts, so that a later show does not load the same URL again;
    // UrlField already has the text.
    NextUrlToLoad.clear();
    UrlAck();
  }
  // Registered with this window as their target, which is why the destructor clears the commands.
  SetARexxCmds(*this);
  AutoHideStatus(true);
  // Start-up measurements wait for this line (see the start-up benchmark).
  static bool firstShow = true;
  // The variable only has to exist; an empty value counts too. The static flag limits the line to
  // the first show in the process.
  if (firstShow && std::getenv("ORVANI_PRINT_STARTUP_TIME") != nullptr) {
    std::cout << "Main window shown" << std::endl;
  }
  firstShow = false;
}

// The error ends here, so that CloseEvent and QuitEvent still go on to KillThread when the file
// cannot be written.
void TMainWindow::WriteSettings() {
  try {
    Prefs->UpdateFile();
  } catch (const std::exception& error) {
    ShowMessage(error.what());
  }
}

void TMainWindow::CloseEvent() {
  WriteSettings();
  KillThread();
}

void TMainWindow::QuitEvent() {
  WriteSettings();
  KillThread();
  // Must be set before close(), which calls closeEvent before it returns; otherwise the settings
  // would be written twice.
  quitting_ = true;
  close();
}

// --- TPageLoadView ---

// The page's sizes are the screen's own pixels, as the picture is drawn (the server is asked for
// that many picture pixels).
int32_t TMainWindow::PageViewWidth() const {
  return PageView->DeviceSize().width();
}
int32_t TMainWindow::PageViewHeight() const {
  return PageView->DeviceSize().height();
}
bool TMainWindow::DownloadBarShown() const {
  return !DownloadBar->isHidden();
}
int32_t TMainWindow::DownloadBarHeight() const {
  return qRound(DownloadBar->height() * PageView->devicePixelRatioF());
}
bool TMainWindow::StatusBarShown() const {
  return !StatusBar->isHidden();
}
int32_t TMainWindow::StatusBarHeight() const {
  return qRound(StatusBar->height() * PageView->devicePixelRatioF());
}
std::string TMainWindow::CurrentPageUrl() const {
  return CurrentPage->Url;
}
TScreenRef TMainWindow::Screen() const {
  return screen();
}

// --- TScriptTarget ---

bool TMainWindow::RequestInProgress() const {
  return Loads.Running();
}

bool TMainWindow::ServerKnown() const {
  return !OrvaniBaseURL.empty();
}

void TMainWindow::EnterUrl(const std::string& url) {
  UrlField->setText(SystemToQString(url));
  UrlAck();
}

// There is one place, not a queue: if two URLs are passed before a load takes one, only the second
// is kept.
void TMainWindow::QueueUrl(const std::string& url) {
  NextUrlToLoad = url;
}

void TMainWindow::BringToFront() {
  BringWindowToFront(this);
}

// --- TSessionWindows ---

void TMainWindow::EndApplication() {
  // Returns to the caller; the program ends only after control is back in the event loop.
  QCoreApplication::quit();
}

void TMainWindow::CloseWaitingWindow() {
  if (LoadingPageWin != nullptr) {
    LoadingPageWin->close();
  }
}

void TMainWindow::WakeMainWindow() {
  // The counterpart of the sleep set in WinShowEvent; it does nothing if the base URL was known at
  // the first show and the window never slept.
  if (WindowAsleep(this)) {
    SetWindowSleep(this, false);
  }
}

void TMainWindow::SetSSLIndicator(bool isSSLOn) {
  SSLIndicator->SetIsSSLOn(isSSLOn);
}

} // namespace orvani
