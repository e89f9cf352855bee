#include "app/programwindows_qt.h"

#include "bookmarks/bookmarknamewin_qt.h"
#include "bookmarks/bookmarkwindow_qt.h"
#include "browser/mainwinunit_qt.h"
#include "downloads/busywindow_qt.h"
#include "downloads/downloadchooserunit_qt.h"
#include "downloads/downloaderunit_qt.h"
#include "history/historywinunit_qt.h"
#include "platform/aboutunit_qt.h"
#include "platform/qt/application_qt.h"
#include "search/searchprefsunit_qt.h"
#include "search/websearchunit_qt.h"
#include "session/loadingpagewin_qt.h"
#include "settings/prefswinunit_qt.h"

namespace orvani {

void CreateProgramWindows(TApplication& application) {
  // The logo is drawn by the main window's status bar as well as by the About window.
  LoadLogo();
  new TMainWindow(); // registers itself as MainWindow
  LoadingPageWin = new TLoadingPageWin();
  BookmarkNameWin = new TBookmarkNameWin();
  AboutWin = new TAboutWin();
  AboutWin->OnGotoUrl = [](const std::string& url) {
    if (MainWindow != nullptr) {
      MainWindow->GotoUrl(url);
    }
  };
  DownloaderWin = new TDownloaderWin();
  BookmarkWindow = new TBookmarkWindow();
  BusyWindow = new TBusyWindow();
  HistoryWin = new THistoryWin();
  CreateWebSearchWindow(); // fills the search engine list the URL field searches with
  CreateSearchPrefsWin();
  CreatePrefsWin(); // its default-engine choice lists the engines just read
  application.SetMainWindow(MainWindow);
}

void DisposeProgramWindows() {
  if (TApplication* application = TApplication::Instance()) {
    application->SetMainWindow(nullptr);
  }
  DestroyPrefsWin();
  DestroySearchPrefsWin();
  DestroyWebSearchWindow();
  delete HistoryWin;
  HistoryWin = nullptr;
  CloseDownloadChooser(); // the itch.io chooser of the last lookup, if any
  delete BusyWindow;
  BusyWindow = nullptr;
  delete BookmarkWindow;
  BookmarkWindow = nullptr;
  delete DownloaderWin; // stops every download and waits until each has ended
  DownloaderWin = nullptr;
  delete AboutWin;
  AboutWin = nullptr;
  delete BookmarkNameWin;
  BookmarkNameWin = nullptr;
  delete LoadingPageWin;
  LoadingPageWin = nullptr;
  delete MainWindow;
}

} // namespace orvani
