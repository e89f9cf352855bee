// The download manager's list of running downloads.
#include "downloads/downloadlist.h"

#include "platform/os/requesters.h"

namespace orvani {

TDownloadList::~TDownloadList() {
  // All downloads are told to stop before the first wait, so they wind down side by side. Without
  // this, clear() would wait for each transfer to run to its end.
  StopAll();
  downloads_.clear(); // each thread object waits for its transfer to end
}

bool TDownloadList::Add(const std::string& url, const std::string& filename, int64_t size) {
  if (DownloadNeedsMissingTls(url)) {
    ShowMessage(kNeedsSslMessage);
    return false;
  }
  // The constructor starts the thread, which keeps using its object. Holding it by pointer keeps
  // its address fixed when the vector grows or closes a gap.
  downloads_.push_back(std::make_unique<TDownloadThread>(url, filename, size));
  return true;
}

void TDownloadList::RemoveFinished() {
  // Goes from the back, so an erase shifts only entries already checked: with three downloads, i
  // is 2, 1, 0.
  for (size_t i = downloads_.size(); i-- > 0;) {
    if (downloads_[i]->Finished()) {
      downloads_.erase(downloads_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void TDownloadList::Stop(int row) {
  if (row >= 0 && static_cast<size_t>(row) < downloads_.size()) {
    downloads_[static_cast<size_t>(row)]->KillMe();
  }
}

void TDownloadList::StopAll() {
  for (auto& download : downloads_) {
    download->KillMe();
  }
}

std::vector<std::array<std::string, kDownloadColumns>> TDownloadList::Rows() const {
  std::vector<std::array<std::string, kDownloadColumns>> rows;
  rows.reserve(downloads_.size());
  for (const auto& download : downloads_) {
    rows.push_back(DownloadRowTexts(download->FileName(), download->Figures()));
  }
  return rows;
}

} // namespace orvani
