// TMainWindow: the program's single browser window. It holds the two toolbar rows, the page view
// with its scrollbars, the download bar, the status bar and the menus. The page cycle (the page
// now shown, the page requests still running, the fetch) belongs to its owner Loads
// (browser/pageloads.h), which the window shows through TPageLoadView; the window keeps the link
// areas known for the current page. The window only translates toolkit events and draws; the rules
// it follows live in the plain units beside it (status texts, scrollbar and wheel rules, draw plan,
// zoom).
//
// The window is built in separate files by concept: mainwinunit_qt.cpp (creation, opening,
// closing, the scripting and page-request interfaces), mainwinmenus_qt.cpp (menu strip and context
// menus), mainwinbookmarks_qt.cpp (bookmark list and its menu items), mainwinstatus_qt.cpp (status
// bar, loading state, status timer), pageview_qt.cpp (drawing, scrolling, zoom),
// loadcycle_qt.cpp (URL entry, navigation, Stop, page results), pageinput_qt.cpp (the page
// input's events and what its rules read of the window; the rules themselves are TPageInput,
// browser/pageinput.h), mainwinkeys_qt.cpp (the browser keys, shortcuts over the text fields,
// the focus across a load), mainwinhistory_qt.cpp (the history window's side),
// mainwindownloads_qt.cpp (download bar, link download, picture saving) and
// mainwinservices_qt.cpp (hand-off to other programs, translation, QR code, update check).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bookmarks/bookmarkunit.h"
#include "browser/changedparts.h"
#include "browser/pagedrawplan.h"
#include "browser/pageinput.h"
#include "browser/pageloads.h"
#include "downloads/offerrule.h"
#include "integrations/scriptport.h"
#include "platform/qt/timer_qt.h"
#include "protocol/formsettings.h"
#include "protocol/geometry.h"
#include "protocol/pagedata.h"
#include "protocol/picturearrival.h"
#include "session/wrpthreadevent.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QWidget;

namespace orvani {

class TBookmarkNameWin;
class TDrawArea;
class TNetworkThread;
class TSSLDisplay;
struct TScrollbarState;

class TMainWindow : public QMainWindow,
                    public TScriptTarget,
                    public TSessionWindows,
                    public TPageInput {
public:
  // Create: builds the window and its components, registers the window as the receiver of page
  // results and of searches, and applies the stored zoom. Needs Prefs.
  TMainWindow();
  // Destroy: stops the delivery of page results to this window, waits for a running fetch,
  // releases the page shown (its picture file is deleted) and every page record still running.
  ~TMainWindow() override;

  // --- The page cycle: its owner, and what it holds ---
  TPageLoads Loads;
  TPageData* const CurrentPage;            // the page now shown (the owner's)
  const TRunningRequests& RunningRequests; // started, not yet taken over (the owner's)
  TBookmarkList BookmarkList;              // the bookmarks of the Bookmarks menu, in menu order
  int FixedBookmarkItems = 3;              // items of the Bookmarks menu before the first bookmark
  // A list longer than this is shown in submenus of this many bookmarks each, whose items are
  // made when the submenu is first shown.
  static constexpr std::size_t kBookmarksPerMenu = 1000;
  std::string StatusText;    // last status text set or read by the status timer
  bool ScrollToTop = false;  // put the vertical position at 0 when the next result arrives
  int32_t LastViewWidth = 0; // page view size at its last drawing
  int32_t LastViewHeight = 0;
  int32_t PageWidth = 0; // picture size last given to the scrollbars
  int32_t PageHeight = 0;
  // LeftDown, DownPos, PointerPos, RightDown, PosLinks, PosLookupAvailable and LinkUnderPointer
  // are the page input's (TPageInput).
  int32_t ServerMajor = -1; // rendering server version, -1 while unknown
  int32_t ServerMinor = -1;
  std::string OfferedUrl; // what the download bar offers
  std::string OfferedName;
  TOfferKind OfferKind = TOfferKind::None; // what the bar's extra button does

  // --- Components, in the order of the window's tree ---
  QPushButton* BackButton = nullptr;
  QPushButton* ForwardButton = nullptr;
  QPushButton* StopButton = nullptr;
  QLineEdit* UrlField = nullptr;
  QPushButton* ClearUrlButton = nullptr;  // "X"
  QPushButton* EditPanelButton = nullptr; // "V"
  QWidget* EditPanel = nullptr;
  QPushButton* ReGetButton = nullptr;
  QPushButton* ReloadButton = nullptr;
  QComboBox* ZoomChoice = nullptr;
  QLineEdit* SendTextField = nullptr;
  QPushButton* MoreTextButton = nullptr; // "..."
  QPushButton* SendButton = nullptr;
  QPushButton* SendReturnButton = nullptr;
  QPushButton* SendBackspaceButton = nullptr;
  TDrawArea* PageView = nullptr;
  QScrollBar* VScroller = nullptr;
  QScrollBar* HScroller = nullptr;
  QWidget* DownloadBar = nullptr;
  QLabel* DownloadLabel = nullptr;
  QPushButton* DownloadButton = nullptr;
  QPushButton* OpenInKinevoButton = nullptr;
  QPushButton* DismissButton = nullptr;
  QWidget* StatusBar = nullptr;
  QLabel* StatusLine = nullptr;
  QProgressBar* Gauge = nullptr;
  TDrawArea* Logo = nullptr;
  TSSLDisplay* SSLIndicator = nullptr; // the secure-connection indicator

  // Menu items that other parts of the window switch on and off.
  QAction* CopyTextItem = nullptr;           // Edit > "Copy Text" (tag 1)
  QAction* GetServerClipboardItem = nullptr; // Edit > "Get Server Clipboard" (tag 0)
  QAction* DownloadLinkItem = nullptr;       // Page > "Download link"
  QAction* CopyLinkItem = nullptr;           // Page > "Copy link"
  QMenu* BookmarksMenu = nullptr;
  QMenu* PageMenu = nullptr; // context menu of the page view
  QMenu* UrlMenu = nullptr;  // context menu of the URL field

  // Keys of the window besides the menu's: F5 and Ctrl+R reload, Ctrl+L and Alt+D go to the URL
  // field, Alt+Left and Alt+Right go back and forward (all while no request runs), Escape stops
  // the running request.
  QAction* ReloadKeyItem = nullptr;
  QAction* UrlFieldKeyItem = nullptr;
  QAction* BackKeyItem = nullptr;
  QAction* ForwardKeyItem = nullptr;
  QAction* StopKeyItem = nullptr;

  TTimer StatusTimer{500};
  TTimer MoveTimer{100};
  // Once the window's size has not changed for this long, a page fitted to the window is asked
  // for again at the new size (as ReGet does), when no request runs. Bars that come and go
  // inside the window (download bar, status bar, scrollbars) ask nothing.
  TTimer ResizeTimer{300};

  // The millisecond tick counter the status timer and Stop read (GetTickCount; tests set a
  // clock of their own).
  std::function<uint32_t()> TickCount;
  // Whether the page fetch is still at work, as Stop asks it (the owner's Fetching: a fetch
  // delivering its result has ended; tests set their own to reach the rescue of a server that
  // does not let go).
  std::function<bool()> FetchRunning;

  // --- Window, status bar and loading state ---
  void WinShowEvent();
  void CloseEvent();
  void QuitEvent();
  void SetStatusText(const std::string& text) override;
  void PictureArriving() override;
  void AutoHideStatus(bool hide) override;
  void DisableForLoad(bool disable);
  void TimerEvent();
  void ShowEditPanelClick();
  // Ctrl+L and Alt+D: the URL field gets the keyboard, its whole text selected.
  void FocusUrlField();
  void MUISettingsStart();
  // "Settings ...": opens the settings window with every control loaded from the settings.
  void OpenSettings();
  void AboutMUI();

  // --- Page view ---
  // rect: the view's area in the painter's target, in device pixels (the painter's units); the
  // painter's clip, when set, is the part that needs drawing.
  void DrawEvent(QPainter& painter, const QRect& rect);
  // The rows of the newest request's picture decoded so far, drawn over the page shown until
  // its result arrives (pageview_qt.cpp).
  void PictureRowsEvent(const TArrivingRows& rows);
  void DrawArrivingRows(QPainter& painter, const TRect& view, const QRect& dirty);
  TPictureDraw ArrivingPlan(const TRect& view) const;
  TArrivingRows Arriving;
  // How the page view shows the page shown.
  TViewStand ViewStand() const;
  // Draws the view's parts again (device pixels), or all of it without parts.
  void RedrawView(const std::optional<std::vector<TRect>>& parts);
  void UpdateScrollbar(int32_t width, int32_t height);
  void ScrollerMove();
  // The window's size changed: the resize timer starts again.
  void WindowResized();
  // The resize timer: a page whose fitted size no longer matches the window is asked for again;
  // while a request runs the timer waits on.
  void ResizeTimerEvent();
  void MouseWheel(bool up, bool& handled);
  void ZoomChange();
  std::string GetZoom() const override;
  double DevicePixelRatio() const override;
  void SetZoom(const std::string& zoom);
  // Ctrl+plus and Ctrl+minus: the next or previous zoom entry; Ctrl+0: "1.0". Each loads the
  // page at the new zoom as a choice in ZoomChoice does; nothing while a load runs.
  void ZoomStepKey(int steps);
  void ZoomNormalKey();
  void DestroyDTObj();
  // The page shown keeps only the rows on screen while the next one loads.
  void KeepShownPartOfPage();
  void DrawLogo(QPainter& painter, const QRect& rect);

  // --- Page load cycle ---
  // Starts a page form request for url (empty: the page shown) with the action field name=value
  // when name is not empty; false, starting nothing, when the URL check refuses the URL.
  bool LoadPage(const std::string& name, const std::string& value, const std::string& url);
  bool SendPageInput(const TPageAsk& ask) override;
  void UrlAck();
  bool ValidUrl(const std::string& url);
  void GotoUrl(const std::string& url);
  // The result of a page request, handed over by its fetch.
  void ThreadEvent(TPageResult& result);
  void BackClick();
  void ForwardClick();
  void ReGetClick();
  void ReloadClick();
  void StopClick();
  void ClearUrlClick();
  void CopyUrl();
  void CopyUrlEvent();
  void PasteUrl();
  // File > "Search Engines": the search window, in front.
  void SearchEngineMenu();
  // The search window's result: loads url at once, or after the running request.
  void SearchStartEvent(const std::string& url);
  // File > "Downloads": the download manager window, in front.
  void DownloadsMenu();
  // File > "History": fills and opens the history window, whose visits then open through
  // HistoryUrl.
  void HistoryMenu();
  // A URL chosen from the history (system code page): entered and loaded as typed when no page
  // request is in progress, else kept in NextUrlToLoad for when the running request has ended.
  void HistoryUrl(const std::string& url);
  // Reads the server's version once it is known; switches lookups and the clipboard items.
  void ParseServerVersion(const std::string& text);
  bool IsVersBiggerAs(int32_t major, int32_t minor) const;

  // --- Download bar and page menu (mainwindownloads_qt.cpp) ---
  // "Download": asks where to save the offered file and starts its download.
  void StartDownload();
  // "Dismiss": hides the bar.
  void CloseDownload();
  // Page > "Download link": asks where to save the link under the pointer and downloads it.
  void DownloadLink();
  // Page > "Copy link": the link under the pointer to the clipboard.
  void CopyDownloadLink();
  // Page > "Save Image": copies the page picture to where the user chooses; a failed copy is
  // shown.
  void SaveImage();

  // --- Hand-off and web services (mainwinservices_qt.cpp) ---
  // The download bar's extra button: by OfferKind the page goes to the video player or the map
  // viewer, or the itch.io project's files are listed, under the busy window.
  void OpenInKinevo();
  // A "Translate Webpage" item (its number 0 to 4): the page again through the translator.
  void TranslateEvent(int item);
  // "URL as QR code": the current URL's QR code in the picture viewer.
  void QRCodeUrlEvent();
  // "Check for Updates".
  void CheckForUpdates();

  // --- Bookmarks ---
  // Appends a bookmark (an empty title becomes the start of the URL) and its menu item; writes
  // nothing.
  void AddBook(const std::string& title, const std::string& url);
  // Replaces "Bookmarks.dat" with the list, after merging in what another copy of the program
  // changed in the file since this one last read or wrote it (the list then takes those changes
  // too); raises TBookmarkFileError.
  void WriteBooksMarks();
  // Rebuilds the menu items after the fixed ones from the list.
  void UpdateBookmarks();
  // The choice of a bookmark's menu item: its URL into UrlField, loaded unless a load runs.
  void GotoBookmark(QAction* sender);
  void AddBookmark(); // Bookmarks > "Create Bookmark"
  // The name window's "Create Bookmark": adds its title and URL and writes the file.
  void CreateBookmarkTitle(TBookmarkNameWin& sender);
  // Bookmarks > "Manage Bookmarks": the manager on the list; its "Ok" rebuilds the menu and writes
  // the file.
  void EditBookmarks();

  // --- TPageLoadView ---
  int32_t PageViewWidth() const override;
  int32_t PageViewHeight() const override;
  bool DownloadBarShown() const override;
  int32_t DownloadBarHeight() const override;
  bool StatusBarShown() const override;
  int32_t StatusBarHeight() const override;
  std::string CurrentPageUrl() const override;
  void EnterLoadingState() override;
  TScreenRef Screen() const override;

  // --- TPageInput (the rest of what it reads is above) ---
  std::string CurrentMapPath() const override;
  TPoint ScrollPositions() const override;
  void SetMoveTimerEnabled(bool enabled) override;
  std::string SendTextFieldText() const override;
  void SetSendTextFieldText(const std::string& text) override;
  void ActivateSendTextField() override;
  bool UrlFieldActive() const override;
  void SetUrlFieldText(const std::string& text) override;
  void SetLinkItemsEnabled(bool enabled) override;
  void ShowTextInputWin() override;

  // --- TScriptTarget and TSessionWindows ---
  bool RequestInProgress() const override;
  bool ServerKnown() const override;
  bool UrlQueued() const override;
  // Puts url into UrlField and acknowledges it as Return would.
  void EnterUrl(const std::string& url) override;
  void QueueUrl(const std::string& url) override;
  void BringToFront() override;
  void EndApplication() override;
  void CloseWaitingWindow() override;
  void WakeMainWindow() override;
  void SetSSLIndicator(bool isSSLOn) override;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void BuildTopRow(QWidget* parent);
  void BuildEditPanel(QWidget* parent);
  void BuildPageArea(QWidget* parent);
  void BuildDownloadBar(QWidget* parent);
  void BuildStatusBar(QWidget* parent);
  void BuildMenus();
  void BuildContextMenus();
  // The window's keys besides the menu's, and the menu's shortcuts winning over the text fields.
  void BuildKeys();
  // The loading state disables the component that has the keyboard focus: the page view holds
  // the focus meanwhile, and it goes back when the load ends (to the page view itself after an
  // address typed into the URL field, so that the arrow keys scroll the new page at once).
  void KeepFocusForLoad();
  void RestoreFocusAfterLoad();
  QPointer<QWidget> focusBeforeLoad_;
  bool focusPageAfterLoad_ = false;
  bool typedAddress_ = false; // UrlAck runs for Return in the URL field
  // Hands the page view's events, the send-text bar and the pointer-rest timer to the page input.
  void WirePageInput();
  // Writes the settings file; a failure is shown to the user.
  void WriteSettings();
  TScrollbarState ScrollbarState(const QScrollBar& bar) const;
  void ApplyScrollbarState(QScrollBar& bar, const TScrollbarState& state);
  // The download bar's offer for a finished page (downloads/offerrule.h): shows the bar with
  // its texts and buttons, or leaves it hidden.
  void ApplyDownloadOffer(const std::string& pageUrl, const std::string& downloadUrl,
                          const std::string& downloadMime);
  // The page just taken over: URL field, history, title and download offer.
  void ShowNewPage(const std::string& downloadUrl, const std::string& downloadMime);
  std::string ClipboardText() const;
  void PutClipboardText(const std::string& text);

  bool quitting_ = false; // QuitEvent has already written the settings
  // Bookmarks: read at creation, written after each change and at destruction. A file that was
  // there but could not be read is not overwritten until the list is changed.
  void LoadBookmarks();
  void SaveBookmarkChange();
  void SaveBookmarksAtEnd();
  // The item of the bookmark at index in the list, made in the menu or submenu that shows it
  // (null while its submenu was never shown).
  QAction* AddBookmarkItem(TBookmark& bookmark, std::size_t index);
  QAction* AddBookmarkItemTo(QMenu* menu, TBookmark& bookmark);
  void FillBookmarkSubmenu(std::size_t number);
  struct TBookmarkSubmenu {
    QMenu* Menu;
    bool Filled; // its items have been made
  };
  std::vector<TBookmarkSubmenu>
      bookmarkSubmenus_; // while the list is longer than kBookmarksPerMenu
  bool keepUnreadBookmarkFile_ = false;
  // The file's lines as this copy last read or wrote them, to see what another copy changed.
  std::vector<TBookmarkLine> bookmarkFileLines_;
  bool bookmarksUnsaved_ = false; // a change not yet written
};

// The program's one main window while it exists, else null.
extern TMainWindow* MainWindow;

} // namespace orvani
