// TDownloaderWin: the "Downloads" window of the download manager. It owns the list of running
// downloads (one thread each), shows one row per download with its figures, refreshed once a
// second, and stops the selected one or all. Closing only hides it; the downloads go on.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "downloads/downloadlist.h"
#include "platform/qt/timer_qt.h"

class QPushButton;
class QTableWidget;

namespace orvani {

class TDownloaderWin : public QWidget {
public:
  // Builds the window, hidden: title "Downloads", window identifier "Dwnl", 300 pixels wide, the
  // one-second timer running.
  explicit TDownloaderWin(QWidget* parent = nullptr);
  // Stops every download and waits until each has ended and deleted its file.
  ~TDownloaderWin() override;

  // Starts downloading url into filename (full path) with size as the expected size or 0. Does
  // not show the window. Without TLS an "https:" URL only shows the message and starts nothing.
  void AddNewDownload(const std::string& url, const std::string& filename, int64_t size);

  // "Stop": stops the download of the selected row; no row, or one outside the list, does nothing.
  void StopClick();
  // "Stop All": stops every download in the list.
  void StopAllClick();
  // Every second: drops the downloads that have ended and refreshes the rows.
  void TimerEvent();

  QTableWidget* ListView() const { return listView_; }
  QPushButton* StopButton() const { return stop_; }
  QPushButton* StopAllButton() const { return stopAll_; }
  TTimer& Timer() { return timer_; }
  const TDownloadList& DownloadList() const { return downloadList_; }

private:
  void RebuildList();

  TTimer timer_{1000};
  QTableWidget* listView_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* stopAll_ = nullptr;
  TDownloadList downloadList_;
};

// The one download window while it exists, else null.
extern TDownloaderWin* DownloaderWin;

} // namespace orvani
