// The main window's side of the outside programs and services: the download bar's extra button
// (video and map hand-off, itch.io), "Translate Webpage", "URL as QR code" and "Check for
// Updates". The rules live in integrations/; here the window supplies its page URL, settings and
// windows.
#include "browser/mainwinunit_qt.h"
#include "downloads/busywindow_qt.h"
#include "downloads/downloadchooserunit_qt.h"
#include "downloads/downloaderunit_qt.h"
#include "integrations/handoff.h"
#include "integrations/offerdispatch.h"
#include "integrations/pictureviewer_qt.h"
#include "integrations/qrcode.h"
#include "integrations/translation.h"
#include "integrations/updatecheck.h"
#include "platform/net/services.h"
#include "platform/qt/sleep_qt.h"
#include "settings/prefsunit.h"

namespace orvani {

namespace {

// Ends the application's busy state when the action ends, however it ends.
class TBusyScope {
public:
  TBusyScope() { SetApplicationBusy(true); }
  ~TBusyScope() { SetApplicationBusy(false); }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;
};

// The update's download goes to the download manager, which is then shown; the download bar of
// the page is hidden.
class TWindowUpdateTarget : public TUpdateTarget {
public:
  explicit TWindowUpdateTarget(TMainWindow& window) : window_(window) {}
  void StartUpdateDownload(const std::string& url, const std::string& path) override {
    if (DownloaderWin == nullptr)
      return;
    DownloaderWin->AddNewDownload(url, path, 0);
    window_.DownloadsMenu();
    window_.DownloadBar->hide();
  }

private:
  TMainWindow& window_;
};

} // namespace

void TMainWindow::OpenInKinevo() {
  const std::string pageUrl = CurrentPageUrl();
  TOfferActions actions;
  actions.OpenBusy = [] { OpenBusy(); };
  actions.CloseBusy = [] { CloseBusy(); };
  actions.Video = [&] { SendUrlToKinevo(pageUrl, Prefs->GetKinevoPath()); };
  actions.Map = [&] { SendUrlToMUITerravue(pageUrl, Prefs->GetTerravuePath()); };
  actions.ItchIo = [&] { DownloadFromItchIo(pageUrl); };
  DispatchOffer(OfferKind, actions);
}

void TMainWindow::TranslateEvent(int item) {
  const std::optional<std::string> url =
      TranslationTarget(item, CurrentPageUrl(), Prefs->GetTranslateLang());
  if (url)
    HistoryUrl(*url);
}

void TMainWindow::QRCodeUrlEvent() {
  TBusyScope busy;
  const std::string command = Services().ViewerCommand;
  if (command.empty()) {
    TBuiltInViewer viewer;
    ShowQRCode(CurrentPageUrl(), viewer);
  } else {
    TCommandViewer viewer(command);
    ShowQRCode(CurrentPageUrl(), viewer);
  }
}

void TMainWindow::CheckForUpdates() {
  TWindowUpdateTarget target(*this);
  ::orvani::CheckForUpdates(target, Prefs->GetDownloadDir());
}

} // namespace orvani
