// The window's side of loading pages: what the URL field's text becomes (an address or a web
// search), the navigation buttons, stopping a load, the URL clipboard items, and the handling of
// every page result.
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <exception>
#include <iostream>

#include "app/session.h"
#include "browser/guardedaction.h"
#include "browser/mainwinunit_qt.h"
#include "browser/urlcheck.h"
#include "browser/urlfieldtext.h"
#include "history/historysaveunit.h"
#include "platform/clipboardhelper.h"
#include "platform/os/codepage.h"
#include "platform/os/guiqueue.h"
#include "platform/os/requesters.h"
#include "platform/qt/drawarea_qt.h"
#include "platform/qt/widgets_qt.h"
#include "protocol/serverversion.h"
#include "protocol/wrpwire.h"
#include "search/searchurl.h"
#include "search/websearchunit.h"
#include "search/websearchunit_qt.h"
#include "settings/prefsunit.h"

namespace orvani {

namespace {

// How long Stop waits for the fetch to end before it sends the server's browser to the
// placeholder page (a page that never ends loading holds the server's tab, not only the fetch).
constexpr uint32_t kStopRescueAfterMs = 5000;
// Longest wait for one worker result meanwhile, so that the elapsed time is looked at often.
constexpr uint32_t kStopDeliveryMs = 100;

} // namespace

bool TMainWindow::LoadPage(const std::string& name, const std::string& value,
                           const std::string& url) {
  return Loads.Start(TPageAsk::Form(name, value, url));
}

bool TMainWindow::SendPageInput(const TPageAsk& ask) {
  return Loads.Send(ask);
}

bool TMainWindow::ValidUrl(const std::string& url) {
  return orvani::ValidUrl(url);
}

void TMainWindow::UrlAck() {
  const std::string text = QStringToSystem(UrlField->text());
  if (ValidUrl(text)) {
    // Loaded as typed: the check alone lower-cases and trims.
    Loads.Start(TPageAsk::CheckedAddress(text));
    ScrollToTop = true;
    return;
  }
  std::optional<std::string> search =
      ResolveUrlFieldSearch(text, SearchEngines, Prefs->GetDefaultSearch());
  if (!search) {
    search = HostPortAddress(text); // a server by host and port, without a scheme
  }
  if (!search) {
    // Nothing is loaded; the user learns why, in the status line, or in a message while the
    // status bar is hidden.
    const std::string why = UrlFieldRefusal(text, SearchEngines, Prefs->GetDefaultSearch());
    if (StatusBar->isHidden()) {
      ShowMessage(why);
    } else {
      SetStatusText(why);
    }
    return;
  }
  LoadPage("", "", *search);
  ScrollToTop = true;
}

void TMainWindow::GotoUrl(const std::string& url) {
  UrlField->setText(SystemToQString(url));
  if (!RequestInProgress()) {
    UrlAck();
  }
}

void TMainWindow::SearchEngineMenu() {
  if (WebSearchWindow != nullptr) {
    BringWindowToFront(WebSearchWindow);
  }
}

void TMainWindow::SearchStartEvent(const std::string& url) {
  if (WebSearchWindow != nullptr) {
    WebSearchWindow->close();
  }
  if (!RequestInProgress()) {
    EnterUrl(url);
  } else {
    NextUrlToLoad = url;
  }
}

void TMainWindow::BackClick() {
  LoadPage(wire::kActionField, wire::kBack, "");
}
void TMainWindow::ForwardClick() {
  LoadPage(wire::kActionField, wire::kForward, "");
}
void TMainWindow::ReGetClick() {
  LoadPage(wire::kActionField, wire::kReGet, "");
}
void TMainWindow::ReloadClick() {
  LoadPage(wire::kActionField, wire::kReload, "");
}

void TMainWindow::StopClick() {
  StopButton->setEnabled(false);
  // Stop is usable again however the steps below end.
  struct TReenable {
    QPushButton* button;
    ~TReenable() { button->setEnabled(true); }
  } reenable{StopButton};

  Loads.Stop();
  const uint32_t start = TickCount();
  bool ended = false;
  do {
    // Results keep arriving meanwhile, so that a fetch handing over its result can end.
    CheckSynchronize(kStopDeliveryMs);
    if (!FetchRunning()) {
      ended = true;
      break;
    }
  } while (TickCount() - start <= kStopRescueAfterMs);
  // A fetch that has the page answer only loads the picture now (a large one can take seconds
  // to decode): the server's browser is not stuck, and the stopped fetch ends by itself, failed.
  if (ended || Loads.FetchPastTheAnswer()) {
    return;
  }
  // The server's browser is stuck on the page: send it to an ordinary page, then load the URL
  // field's address again.
  Loads.SendStopRescue();
  UrlAck();
}

void TMainWindow::ClearUrlClick() {
  UrlField->setText(QString::fromLatin1(kEmptyUrlFieldText));
  UrlField->setFocus(Qt::OtherFocusReason);
  UrlField->setCursorPosition(kEmptyUrlFieldCursor);
}

std::string TMainWindow::ClipboardText() const {
  return GetTextFromClip(0);
}

void TMainWindow::PutClipboardText(const std::string& text) {
  if (!PutTextToClip(0, text)) {
    std::cout << "Text not put on the clipboard" << std::endl;
  }
}

void TMainWindow::CopyUrl() {
  PutClipboardText(QStringToSystem(UrlField->text()));
}

void TMainWindow::CopyUrlEvent() {
  if (!CurrentPage->Url.empty()) {
    PutClipboardText(CurrentPage->Url);
  }
}

void TMainWindow::PasteUrl() {
  const std::string clip = ClipboardText();
  if (clip.empty()) {
    ShowMessage("Clipboard empty");
    return;
  }
  UrlField->setText(SystemToQString(PasteIntoUrlField(QStringToSystem(UrlField->text()), clip)));
}

void TMainWindow::ParseServerVersion(const std::string& text) {
  TServerVersion version;
  version.ServerMajor = ServerMajor;
  version.ServerMinor = ServerMinor;
  version.PosLookupAvailable = PosLookupAvailable;
  version.HomeEndAvailable = HomeEndAvailable;
  version.ClipboardMenusEnabled = CopyTextItem->isEnabled();
  if (!orvani::ParseServerVersion(version, text)) {
    return;
  }
  ServerMajor = version.ServerMajor;
  ServerMinor = version.ServerMinor;
  PosLookupAvailable = version.PosLookupAvailable;
  HomeEndAvailable = version.HomeEndAvailable;
  CopyTextItem->setEnabled(version.ClipboardMenusEnabled);
  GetServerClipboardItem->setEnabled(version.ClipboardMenusEnabled);
}

bool TMainWindow::IsVersBiggerAs(int32_t major, int32_t minor) const {
  TServerVersion version;
  version.ServerMajor = ServerMajor;
  version.ServerMinor = ServerMinor;
  return orvani::IsVersBiggerAs(version, major, minor);
}

void TMainWindow::ThreadEvent(TPageResult& result) {
  // A picture built on the one on screen needs only its changed parts drawn, unless rows of an
  // arriving picture lie over the view.
  const bool onScreen =
      !Arriving.Picture && result.PictureChange.BuiltOn(CurrentPage->PictureObject);
  const TViewStand before = ViewStand();
  Arriving = {}; // the result replaces the rows shown while it arrived
  StatusTimer.SetEnabled(false);
  Gauge->setValue(0);
  Gauge->hide();

  const TPageOutcome outcome = Loads.TakeResult(result);
  if (outcome == TPageOutcome::Failed && result.Stopped) {
    // The user's own Stop ends quietly.
    SetStatusText("Stopped");
  } else if (outcome == TPageOutcome::Failed) {
    SetStatusText("Loading error");
    if (!result.ErrorText.empty()) {
      ShowMessage(result.ErrorText);
    }
    // The page shown stays; the failed record stays in RunningRequests until the window goes.
  } else {
    PosLinks.clear();
    SetStatusText("Loading finished");
    WRPVers = result.WRPVersionText;
    OrvaniServerVers = result.ServerVersionText;
    if (ServerMajor < 0) {
      ParseServerVersion(OrvaniServerVers);
    }
    if (outcome == TPageOutcome::TakenOver) {
      ShowNewPage(result.DownloadLink, result.DownloadMime);
    }
  }
  Loads.EndLoad();
  DisableForLoad(false);
  UpdateScrollbar(CurrentPage->Width, CurrentPage->Height);
  if (!VScroller->isHidden() && ScrollToTop) {
    VScroller->setValue(0);
  }
  RedrawView(outcome == TPageOutcome::TakenOver && onScreen
                 ? ChangedViewParts(result.PictureChange.Rects, before, ViewStand())
                 : std::nullopt);

  ScrollToTop = false;
  if (!NextUrlToLoad.empty()) {
    const std::string next = NextUrlToLoad;
    GotoUrl(next);
    NextUrlToLoad.clear();
  } else if (!Loads.SendQueued()) {
    AutoHideStatus(true);
  }
}

void TMainWindow::ShowNewPage(const std::string& downloadUrl, const std::string& downloadMime) {
  UrlField->setText(SystemToQString(Utf8ToSystem(CurrentPage->Url)));
  if (!CurrentPage->Url.empty() && Prefs->GetRecordHistory()) {
    try {
      AddHistory(CurrentPage->Url);
    } catch (const std::exception& error) {
      std::cout << "exception create history " << error.what() << std::endl;
    }
  }
  setWindowTitle(SystemToQString(PageWindowTitle(CurrentPage->Title)));
  ApplyDownloadOffer(CurrentPage->Url, downloadUrl, downloadMime);
}

} // namespace orvani
