/*
 * Turns an itch.io project page into a window of download rows. The lookup comes first, and the
 * current chooser is replaced only when the lookup brings no message for the user; the new one is
 * filled while hidden and then shown. A click on a row's button runs under RunGuarded, finds the
 * entry that belongs to the button, asks for a path and hands a proxy URL to the download window.
 * The global DownloadChooser owns the current window, which has no Qt parent by default, so
 * replacing or closing it deletes it here.
 */
#include "downloads/downloadchooserunit_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/session.h"
#include "browser/guardedaction.h"
#include "downloads/downloaderunit_qt.h"
#include "downloads/itchiolookup.h"
#include "downloads/pageoffer.h"
#include "downloads/savetarget.h"
#include "platform/os/codepage.h"
#include "platform/os/requesters.h"
#include "platform/qt/widgets_qt.h"
#include "settings/prefsunit.h"

namespace orvani {

TDownloadChooser* DownloadChooser = nullptr;
uint32_t ItchRequestTimeoutMs = 20000;

namespace {

QString Utf8Text(const std::string& utf8) {
  return SystemToQString(Utf8ToSystem(utf8));
}

} // namespace

TDownloadChooser::TDownloadChooser(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("DownloadChooser"));
  // A project may have many uploads: the rows scroll.
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  rows_ = new QVBoxLayout(content);
  // This stretch stays the last item and keeps a few rows at the top. AddDownloadLink inserts at
  // count() - 1: with two rows and the stretch the count is 3, so the third row goes to index 2.
  rows_->addStretch(1);
  scroll->setWidget(content);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
}

void TDownloadChooser::AddDownloadLink(const std::string& name, const std::string& filename,
                                       int64_t size, int64_t id) {
  const TItchUpload upload{name, filename, id, size};
  auto* row = new QWidget(rows_->parentWidget());
  row->setObjectName(QStringLiteral("ChooserRow"));
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  auto* text = new QLabel(LiteralLabel(Utf8ToSystem(ChooserRowText(upload))), row);
  text->setObjectName(QStringLiteral("ChooserText"));
  const QString label = LiteralLabel(Utf8ToSystem(ChooserButtonLabel(upload)));
  auto* button = new QPushButton(label, row);
  button->setObjectName(QStringLiteral("ChooserButton"));
  SetFixedWidthOfText(button, QStringLiteral(" ") + label);
  rowLayout->addWidget(text, 1);
  rowLayout->addWidget(button);
  rows_->insertWidget(rows_->count() - 1, row); // before the closing stretch
  connect(button, &QPushButton::clicked, this,
          [this, button] { RunGuarded([this, button] { DownloadClick(button); }); });
  // The button pointer is the key DownloadClick searches by. Qt's parent chain owns the button,
  // and rows are not removed singly, so the pointer stays valid as long as the chooser.
  entries_.push_back({filename, id, size, button});
}

void TDownloadChooser::DownloadClick(QPushButton* sender) {
  if (sender == nullptr) {
    return;
  }
  TEntry found;
  for (const TEntry& entry : entries_) {
    if (entry.Button == sender) {
      found = entry;
      break;
    }
  }
  const std::optional<std::string> chosen =
      RequestSaveTarget(Prefs->GetDownloadDir(), Utf8ToSystem(ChooserStartingName(found.FileName)));
  if (!chosen) {
    return;
  }
  if (DownloaderWin != nullptr) {
    DownloaderWin->AddNewDownload(ItchProxyUrl(found.Id, Services()), *chosen, found.Size);
    BringWindowToFront(DownloaderWin);
  }
}

TDownloadChooser* NewDownloadChooser() {
  CloseDownloadChooser();
  DownloadChooser = new TDownloadChooser();
  return DownloadChooser;
}

void CloseDownloadChooser() {
  // Deleting null is harmless, so this may be called with no chooser open. The rows and buttons go
  // with the window as its children.
  delete DownloadChooser;
  DownloadChooser = nullptr;
}

void DownloadFromItchIo(const std::string& pageUrl) {
  TItchLookupOptions options;
  options.UserAgent = OrvaniVer + " arm-AROS";
  options.RequestTimeoutMs = ItchRequestTimeoutMs;
  const TItchProject project = LookUpItchProject(pageUrl, Services(), options);
  if (!project.Message.empty()) {
    ShowMessage(Utf8ToSystem(project.Message));
    return;
  }
  TDownloadChooser* chooser = NewDownloadChooser();
  for (const TItchUpload& upload : project.Uploads) {
    chooser->AddDownloadLink(upload.DisplayName, upload.FileName, upload.Size, upload.Id);
  }
  chooser->setWindowTitle(Utf8Text(project.Title));
  if (chooser->Entries().empty()) {
    ShowMessage("No Available Downloads - " + project.ShownUploadListUrl);
    return;
  }
  // The size must be settled after the last row is added and before centering, which works from
  // the window's size.
  chooser->adjustSize();
  CenterOverActiveWindow(chooser);
  BringWindowToFront(chooser);
}

} // namespace orvani
