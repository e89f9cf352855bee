// One running download on its own thread.
#include "downloads/downloadthread.h"

#include "platform/os/drawers.h"

#include <cstdio>

namespace orvani {

TDownloadThread::TDownloadThread(std::string url, std::string filename, int64_t size)
    : url_(std::move(url)), fileName_(std::move(filename)), size_(size) {
  // Started in the constructor's body, when all members exist, because Execute may use them at
  // once.
  Start();
}

TDownloadThread::~TDownloadThread() {
  // Execute uses the members until it returns, so the wait must come before they are destroyed.
  WaitFor();
}

void TDownloadThread::KillMe() {
  // The flag is set before the lock is taken. If the client does not exist yet, Execute finds the
  // flag when it creates it; if it does, the call below reaches it. Either way the stop is not
  // lost.
  killed_.store(true);
  std::lock_guard<std::mutex> lock(clientLock_);
  KillDownload(client_.get());
}

TDownloadFigures TDownloadThread::Figures() const {
  TDownloadFigures figures;
  figures.Percent = percent_.load(std::memory_order_relaxed);
  figures.Speed = speed_.load(std::memory_order_relaxed);
  figures.FullSize = fullSize_.load(std::memory_order_relaxed);
  figures.Downloaded = downloaded_.load(std::memory_order_relaxed);
  return figures;
}

void TDownloadThread::ProgressEvent(TStreamAdapter&, float percent, float speed, int64_t downloaded,
                                    int64_t fullSize) {
  percent_.store(percent, std::memory_order_relaxed);
  speed_.store(speed, std::memory_order_relaxed);
  fullSize_.store(fullSize, std::memory_order_relaxed);
  downloaded_.store(downloaded, std::memory_order_relaxed);
}

void TDownloadThread::Execute() {
  THttpClient* client = nullptr;
  {
    std::lock_guard<std::mutex> lock(clientLock_);
    client_ = std::make_unique<THttpClient>();
    // The transfer runs on this plain pointer without the lock, so KillMe can take the lock
    // meanwhile.
    client = client_.get();
    // A stop that came before the client existed: no reason to fetch a file that is deleted.
    if (killed_.load()) {
      client->Terminate();
    }
  }
  const std::string path = ResolvePath(fileName_);
  DownloadFile(
      *client,
      [this](TStreamAdapter& sender, float percent, float speed, int64_t downloaded,
             int64_t fullSize) { ProgressEvent(sender, percent, speed, downloaded, fullSize); },
      url_, path, size_);
  Terminate();
  // Checked after DownloadFile has returned, so a stop that comes just after the last byte still
  // deletes the file.
  if (killed_.load()) {
    std::remove(path.c_str());
  }
  // Declared outside the locked block, so the client is destroyed after the lock is released, when
  // KillMe can no longer reach it.
  std::unique_ptr<THttpClient> finished;
  {
    std::lock_guard<std::mutex> lock(clientLock_);
    finished = std::move(client_);
  }
}

} // namespace orvani
