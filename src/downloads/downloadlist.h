// TDownloadList: the download manager's owning list of running downloads, in the order they were
// started, and what the window does with it. Touched only by the GUI thread.
#pragma once

#include "downloads/downloadthread.h"

#include <memory>
#include <string>
#include <vector>

namespace orvani {

class TDownloadList {
public:
  TDownloadList() = default;
  // Stops every download and waits until each has ended and deleted its file.
  ~TDownloadList();
  TDownloadList(const TDownloadList&) = delete;
  TDownloadList& operator=(const TDownloadList&) = delete;

  // Starts a download and appends it. Without TLS an "https:" URL only shows kNeedsSslMessage
  // and starts nothing; the result tells whether a download was started.
  bool Add(const std::string& url, const std::string& filename, int64_t size);
  // Removes (and frees) every download whose thread has finished.
  void RemoveFinished();
  // KillMe on the download of that row; a row outside the list does nothing.
  void Stop(int row);
  void StopAll();

  size_t Count() const { return downloads_.size(); }
  const TDownloadThread& At(size_t index) const { return *downloads_[index]; }
  // The six cell texts of every row, in list order.
  std::vector<std::array<std::string, kDownloadColumns>> Rows() const;

private:
  std::vector<std::unique_ptr<TDownloadThread>> downloads_;
};

} // namespace orvani
