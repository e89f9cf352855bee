// The tabs of the server's clients: one per client (per token when tokens are used, else per
// client address), each with its own lock so that clients never wait for each other. A tab
// unused for a while is closed, and there is a cap on how many are open.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "render/browsertab.h"
#include "render/pagerequest.h"

namespace orvani::render {

struct TStoredPicture {
  std::string Name; // "<opaque>.<ext>"
  std::string MimeType;
  std::string Bytes;
};

// One client's state. Busy is held for the whole of a request that uses the tab.
struct TClientTab {
  std::string Key;
  std::mutex Busy;
  // Guarded by Busy:
  std::unique_ptr<TBrowserTab> Tab;
  std::string MapName;      // opaque; clicks and lookups must name it
  TPageRequest LastRequest; // the picture settings of the last page request
  std::string LastCopied;   // the text "/clip/?copy" gave last
  std::string LastGoodUrl;  // the page of the last picture, where a replaced tab starts again
  // Guarded by the pool's lock (looked up without Busy):
  std::deque<TStoredPicture> Pictures;        // the newest few
  std::map<std::string, TDownload> Downloads; // by opaque name
  std::chrono::steady_clock::time_point LastUse;
  int Users = 0; // requests holding or waiting for Busy
};

class TClientTabs {
public:
  TClientTabs(int maxTabs, std::chrono::seconds idleTime);
  ~TClientTabs();

  // The client's tab state, made when missing; nothing when the cap is reached and no tab is
  // idle. The caller locks Busy and hands the state back with Release.
  std::shared_ptr<TClientTab> Acquire(const std::string& key);
  // The client's state only when it exists.
  std::shared_ptr<TClientTab> AcquireExisting(const std::string& key);
  void Release(const std::shared_ptr<TClientTab>& client);

  void StorePicture(TClientTab& client, TStoredPicture picture);
  std::optional<TStoredPicture> Picture(const std::string& key, const std::string& name);
  void StoreDownload(TClientTab& client, const TDownload& download);
  // A download of any client by its opaque name (the name is the capability: the client's
  // download manager fetches it without the token), and the key of the client it is offered to.
  std::optional<TDownload> Download(const std::string& name, std::string* owner = nullptr);
  // The offer has been taken: it is made no more.
  void ForgetDownload(const std::string& name);

  // Closes the client's tab at once (a request still running on it finishes first); true when
  // the client had one.
  bool Close(const std::string& key);
  // Closes the tabs idle longer than the idle time; the sweeper thread calls it.
  void CloseIdle();
  size_t Count() const;

private:
  void SweepLoop();

  const size_t maxTabs_;
  const std::chrono::seconds idleTime_;
  mutable std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::map<std::string, std::shared_ptr<TClientTab>> clients_;
  std::thread sweeper_;
};

// Releases a client's state at the end of a request, whatever way it ends.
class TClientUse {
public:
  TClientUse(TClientTabs& tabs, std::shared_ptr<TClientTab> client)
      : tabs_(tabs), client_(std::move(client)) {
    if (client_) {
      lock_ = std::unique_lock<std::mutex>(client_->Busy);
    }
  }
  ~TClientUse() {
    if (client_) {
      lock_.unlock();
      tabs_.Release(client_);
    }
  }
  TClientTab* operator->() { return client_.get(); }
  TClientTab& operator*() { return *client_; }
  explicit operator bool() const { return client_ != nullptr; }

private:
  TClientTabs& tabs_;
  std::shared_ptr<TClientTab> client_;
  std::unique_lock<std::mutex> lock_;
};

} // namespace orvani::render
