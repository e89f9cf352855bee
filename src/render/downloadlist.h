// Downloads the browser has started, as its download events report them: the page frame that
// started each, the file's suggested name and type, where it lies and whether it is complete.
// Each gets an opaque name of ours under which the file is offered to the client.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "render/devtoolsconnection.h"

namespace orvani::render {

struct TDownload {
  std::string Name;                 // our opaque name
  std::string FrameId;              // the frame (tab) that started it
  std::string Url;                  // where the browser fetched it from
  std::string FileName;             // the name the page suggested
  std::string MimeType;             // guessed from the name; the tab knows the response's type
  std::string Path;                 // the file in the browser's download drawer
  std::string State = "inProgress"; // "inProgress", "completed" or "canceled"
  int64_t ReceivedBytes = 0;
  uint64_t Sequence = 0; // counts up over all downloads of the run
};

class TDownloadList {
public:
  explicit TDownloadList(std::string drawer) : drawer_(std::move(drawer)) {}

  // Handles Browser.downloadWillBegin and Browser.downloadProgress; other events are ignored.
  void BrowserEvent(const std::string& method, const TJson& params);

  // The newest download a frame started after sequence `after`, if any.
  std::optional<TDownload> NewestOf(const std::string& frameId, uint64_t after) const;
  uint64_t LastSequence() const;

  // Waits until the download is no longer in progress or the time is up; the download as it
  // stands then (nothing for an unknown name).
  std::optional<TDownload> WaitUntilDone(const std::string& name,
                                         std::chrono::milliseconds bound) const;

  // A type for a file name when the response gave none.
  static std::string MimeTypeForName(const std::string& fileName);

private:
  std::string drawer_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, TDownload> byGuid_;
  std::map<std::string, std::string> guidOfName_;
  uint64_t sequence_ = 0;
};

// A fresh name of 32 hexadecimal digits from the system's random source.
std::string OpaqueName();

} // namespace orvani::render
