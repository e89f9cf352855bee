// The main window's side of turning what a page offers into local files: the download bar (its
// offer after each load, "Download" and "Dismiss"), the page menu's "Download link", "Copy link"
// and "Save Image". The rules live in downloads/ (offerrule.h, pageoffer.h, filecopy.h).
#include <QLabel>
#include <QPushButton>
#include <cctype>

#include "browser/mainwinunit_qt.h"
#include "downloads/downloaderunit_qt.h"
#include "downloads/filecopy.h"
#include "downloads/imagesavename.h"
#include "downloads/offerrule.h"
#include "downloads/pageoffer.h"
#include "downloads/savetarget.h"
#include "integrations/handoff.h"
#include "platform/os/codepage.h"
#include "platform/os/drawers.h"
#include "platform/os/requesters.h"
#include "platform/qt/widgets_qt.h"
#include "settings/prefsunit.h"

namespace orvani {

namespace {

// Whether the first four characters of text, lower-cased, are "http".
bool BeginsWithHttp(const std::string& text) {
  if (text.size() < 4) {
    return false;
  }
  std::string head = text.substr(0, 4);
  for (char& c : head) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return head == "http";
}

TFileRequest SaveRequest(const std::string& name) {
  TFileRequest request;
  request.SaveMode = true;
  request.Drawer = Prefs->GetDownloadDir();
  request.Name = name;
  return request;
}

} // namespace

void TMainWindow::ApplyDownloadOffer(const std::string& pageUrl, const std::string& downloadUrl,
                                     const std::string& downloadMime) {
  TOfferReach reach;
  reach.VideoPlayer = [] { return ProgramReachable(KinevoProgram(Prefs->GetKinevoPath())); };
  reach.MapViewer = [] { return ProgramReachable(TerravueProgram(Prefs->GetTerravuePath())); };
  const std::optional<TDownloadOffer> offer =
      OfferForPage(pageUrl, downloadUrl, downloadMime, reach);
  if (!offer) {
    return; // the bar stays hidden: every load hides it
  }
  OfferedUrl = offer->OfferedUrl;
  OfferedName = offer->OfferedName;
  if (offer->Kind) {
    OfferKind = *offer->Kind;
  }
  // The texts come from the page's answer: UTF-8, shown as plain text (never as markup).
  DownloadLabel->setTextFormat(Qt::PlainText);
  DownloadLabel->setText(SystemToQString(Utf8ToSystem(offer->BarText)));
  DownloadButton->setVisible(offer->ShowDownload);
  if (offer->ShowExtra) {
    const QString label = LiteralLabel(offer->ExtraLabel);
    OpenInKinevoButton->setText(label);
    SetFixedWidthOfText(OpenInKinevoButton, label);
  }
  OpenInKinevoButton->setVisible(offer->ShowExtra);
  DownloadBar->show();
}

void TMainWindow::StartDownload() {
  const std::optional<std::string> chosen = RequestFile(SaveRequest(MakeFileName(OfferedName)));
  if (!chosen) {
    return;
  }
  if (DownloaderWin != nullptr) {
    DownloaderWin->AddNewDownload(OfferedUrl, *chosen, 0);
  }
  DownloadsMenu();
  DownloadBar->hide();
}

void TMainWindow::CloseDownload() {
  DownloadBar->hide();
}

void TMainWindow::DownloadLink() {
  const std::string link = LinkUnderPointer;
  if (!BeginsWithHttp(link)) {
    return;
  }
  const std::optional<std::string> chosen =
      RequestSaveTarget(Prefs->GetDownloadDir(), LinkStartingName(link));
  if (!chosen) {
    return;
  }
  if (DownloaderWin != nullptr) {
    DownloaderWin->AddNewDownload(link, *chosen, 0);
  }
  DownloadsMenu();
}

void TMainWindow::CopyDownloadLink() {
  PutClipboardText(LinkUnderPointer);
}

void TMainWindow::SaveImage() {
  if (!CurrentPage || CurrentPage->ImageFile.empty() || !PathExists(CurrentPage->ImageFile)) {
    return;
  }
  const std::string name =
      WithPictureExtension(Utf8ToSystem(CutUtf8(CurrentPage->Title, kOfferedNameLength)),
                           PictureFileExtension(CurrentPage->ImageFile));
  const std::optional<std::string> chosen = RequestFile(SaveRequest(name));
  if (!chosen) {
    return;
  }
  std::string error;
  if (!FileCopy(CurrentPage->ImageFile, *chosen, &error)) {
    // The user must not believe the picture saved.
    ShowMessage("The picture could not be saved.\n" + error);
  }
}

} // namespace orvani
