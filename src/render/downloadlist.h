// Downloads the browser has started, as its download events report them: the page frame that
// started each, the file's suggested name and type, where it lies and whether it is complete.
// Each gets an opaque name of ours under which the file is offered to the client.
//
// Every download is bounded: it is cut (cancelled in the browser, its file removed) when it
// grows past the size cap or runs past the time limit. A download the page started on its own,
// without the client's input or navigation, is kept only up to a small size until the client
// asks for it; one of a frame that is no tab's page is cut at once, since nobody is offered it.
// Files go when their offer has been served or their tab has closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "render/devtoolsconnection.h"

namespace orvani::render {

using TDownloadClock = std::chrono::steady_clock;

struct TDownload {
  std::string Name;                 // our opaque name
  std::string Guid;                 // the browser's
  std::string FrameId;              // the frame (tab) that started it
  std::string Url;                  // where the browser fetched it from
  std::string FileName;             // the name the page suggested
  std::string MimeType;             // guessed from the name; the tab knows the response's type
  std::string Path;                 // the file in the browser's download drawer
  std::string State = "inProgress"; // "inProgress", "completed", "canceled" or "cut" (by us)
  std::string CutReason;            // why it was cut, as the client reads it
  int64_t ReceivedBytes = 0;
  uint64_t Sequence = 0; // counts up over all downloads of the run
  bool Asked = false;    // started by the client's input or navigation, or asked for since
  TDownloadClock::time_point Began;
};

struct TDownloadLimits {
  int64_t MaxBytes = int64_t{2048} << 20;
  // What a download the client has not asked for may grow to.
  int64_t UnaskedBytes = int64_t{16} << 20;
  std::chrono::seconds MaxTime{600};
  size_t KeptPerFrame = 16; // the oldest of a frame's downloads beyond this is cut
};

class TDownloadList {
public:
  // Cancels a download in the browser without waiting (it may be called on the reading thread):
  // its guid and the browser contexts it may be in.
  using TCancel = std::function<void(const std::string& guid, const std::vector<std::string>&)>;

  explicit TDownloadList(std::string drawer, TDownloadLimits limits = {}, TCancel cancel = {});
  ~TDownloadList();
  TDownloadList(const TDownloadList&) = delete;
  TDownloadList& operator=(const TDownloadList&) = delete;

  // Handles Browser.downloadWillBegin and Browser.downloadProgress; other events are ignored.
  void BrowserEvent(const std::string& method, const TJson& params);

  // A tab's page: its main frame and its browser context. Closing it cuts its downloads in
  // progress and removes the files of all of them.
  void TabOpened(const std::string& frameId, const std::string& contextId);
  void TabClosed(const std::string& frameId);
  // Downloads the frame starts until `until` count as asked for (the client's input or
  // navigation is under way); a time in the past ends that at once.
  void AskedUntil(const std::string& frameId, TDownloadClock::time_point until);
  // The client asks for the download: from now on only the size cap holds. False for an
  // unknown name.
  bool Ask(const std::string& name);
  // The download's offer has been served: its file and its entry go.
  void Taken(const std::string& name);

  // Cuts the downloads past their limits at `now` (the watch thread calls it every 250 ms, the
  // progress events at once); the ones it cut.
  std::vector<TDownload> Enforce(TDownloadClock::time_point now);
  // Runs Enforce on a thread of the list's own until it is destroyed.
  void StartWatch();

  // The newest download a frame started after sequence `after`, if any.
  std::optional<TDownload> NewestOf(const std::string& frameId, uint64_t after) const;
  uint64_t LastSequence() const;
  // The download as it stands now (nothing for an unknown name).
  std::optional<TDownload> Find(const std::string& name) const;

  // Waits until the download is no longer in progress or the time is up; the download as it
  // stands then (nothing for an unknown name).
  std::optional<TDownload> WaitUntilDone(const std::string& name,
                                         std::chrono::milliseconds bound) const;

  // A type for a file name when the response gave none.
  static std::string MimeTypeForName(const std::string& fileName);

private:
  // Marks d cut and cancels it in the browser; mutex_ is held.
  void CutLocked(TDownload& d, std::string reason, std::vector<TDownload>& cut);
  std::string LimitExceededLocked(const TDownload& d, TDownloadClock::time_point now) const;
  // Cuts and forgets the oldest downloads of a frame beyond KeptPerFrame.
  void DropOldestLocked(const std::string& frameId, std::vector<TDownload>& gone);
  std::vector<std::string> ContextsOfLocked(const std::string& frameId) const;

  std::string drawer_;
  TDownloadLimits limits_;
  TCancel cancel_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, TDownload> byGuid_;
  std::map<std::string, std::string> guidOfName_;
  std::map<std::string, std::string> contextOfFrame_;
  std::map<std::string, TDownloadClock::time_point> askedUntil_;
  uint64_t sequence_ = 0;
  bool stopping_ = false;
  std::thread watch_;
};

// A fresh name of 32 hexadecimal digits from the system's random source.
std::string OpaqueName();

// Removes a download's file and the browser's partial file beside it.
void RemoveDownloadFiles(const TDownload& download);

} // namespace orvani::render
