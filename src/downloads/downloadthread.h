// TDownloadThread: one running download of the download manager on a thread of its own, with the
// figures it last reported for the window to read.
#pragma once

#include "downloads/downloaderlogic.h"
#include "downloads/filedownloaderunit.h"
#include "platform/os/threads.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace orvani {

class TDownloadThread : public TThread {
public:
  // Starts downloading url into filename (a program path such as "RAM:x" or a path of this
  // system) at once; size is the expected size, 0 when unknown (uploads over 2 GiB exist:
  // the whole 64-bit value counts).
  TDownloadThread(std::string url, std::string filename, int64_t size);
  // Waits for the transfer to end (call KillMe first to cut it short).
  ~TDownloadThread() override;

  // Stops the download; its file is deleted when the thread ends. GUI thread.
  void KillMe();
  bool Killed() const { return killed_.load(); }

  // The last reported figures; they may come from slightly different moments.
  TDownloadFigures Figures() const;
  const std::string& Url() const { return url_; }
  const std::string& FileName() const { return fileName_; }

protected:
  void Execute() override;

private:
  // The TOnProgress of DownloadFile: stores the figures only.
  void ProgressEvent(TStreamAdapter& sender, float percent, float speed, int64_t downloaded,
                     int64_t fullSize);

  std::atomic<float> percent_{0};
  std::atomic<float> speed_{0};
  std::atomic<int64_t> fullSize_{0};
  std::atomic<int64_t> downloaded_{0};
  // Guards client_ while KillMe asks it to stop and while Execute clears it before freeing.
  std::mutex clientLock_;
  std::unique_ptr<THttpClient> client_;
  std::string url_;
  std::string fileName_;
  int64_t size_;
  std::atomic<bool> killed_{false};
};

} // namespace orvani
