/*
 * Keeps the browser's downloads in byGuid_, and in guidOfName_ the opaque names under which
 * clients ask for them. Browser events add and update entries, Enforce cuts those past a limit,
 * and changed_ wakes callers in WaitUntilDone. mutex_ guards these maps; methods ending in Locked
 * need it held, while files are removed after its release, from copies of the entries. cancel_ is
 * called with mutex_ held, so it must not call back into the list.
 */
#include "render/downloadlist.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <random>

namespace orvani::render {

// Each of four 32-bit numbers gives eight digits, lowest first: 0x12345678 becomes 87654321. The
// lock is there because all callers share one random_device.
std::string OpaqueName() {
  static std::mutex mutex;
  static std::random_device source;
  std::lock_guard<std::mutex> lock(mutex);
  static const char* const kHex = "0123456789abcdef";
  std::string name;
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = source();
    for (int j = 0; j < 8; ++j) {
      name.push_back(kHex[bits & 15]);
      bits >>= 4;
    }
  }
  return name;
}

std::string TDownloadList::MimeTypeForName(const std::string& fileName) {
  static const std::map<std::string, std::string> kTypes = {
      {"zip", "application/zip"},
      {"lha", "application/x-lha"},
      {"lzh", "application/x-lha"},
      {"gz", "application/gzip"},
      {"tar", "application/x-tar"},
      {"pdf", "application/pdf"},
      {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
      {"adf", "application/x-amiga-disk-format"},
      {"iso", "application/x-iso9660-image"},
      {"mp3", "audio/mpeg"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"gif", "image/gif"}};
  // Only the part after the last dot counts, in lower case: Game.LHA gives lha, a.tar.gz gives gz,
  // and a name without a dot falls through to the general type.
  const size_t dot = fileName.rfind('.');
  if (dot != std::string::npos) {
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (auto it = kTypes.find(ext); it != kTypes.end()) {
      return it->second;
    }
  }
  return "application/octet-stream";
}

TDownloadList::TDownloadList(std::string drawer, TDownloadLimits limits, TCancel cancel)
    : drawer_(std::move(drawer)), limits_(limits), cancel_(std::move(cancel)) {}

TDownloadList::~TDownloadList() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under mutex_, so that the watch thread cannot miss it between testing stopping_ and
    // going to sleep.
    stopping_ = true;
  }
  changed_.notify_all();
  if (watch_.joinable()) {
    watch_.join();
  }
}

void TDownloadList::StartWatch() {
  // wait_for returns false when 250 ms have passed without stopping_; mutex_ is then let go
  // because Enforce takes it itself. Call this at most once: assigning to a thread that is still
  // joinable ends the program.
  watch_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!changed_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) {
      lock.unlock();
      Enforce(TDownloadClock::now());
      lock.lock();
    }
  });
}

void RemoveDownloadFiles(const TDownload& download) {
  // With an empty path the second remove would aim at a file called .crdownload in the working
  // directory.
  if (download.Path.empty()) {
    return;
  }
  std::error_code ignored;
  std::filesystem::remove(download.Path, ignored);
  std::filesystem::remove(download.Path + ".crdownload", ignored);
}

namespace {

std::string MiB(int64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

void RemoveAll(const std::vector<TDownload>& downloads) {
  for (const TDownload& d : downloads) {
    RemoveDownloadFiles(d);
  }
}

} // namespace

std::vector<std::string> TDownloadList::ContextsOfLocked(const std::string& frameId) const {
  // A registered frame has one known context; for any other, every known context is a candidate.
  if (auto it = contextOfFrame_.find(frameId); it != contextOfFrame_.end()) {
    return {it->second};
  }
  std::vector<std::string> all = {""}; // the browser's default context, then every tab's
  for (const auto& [frame, context] : contextOfFrame_) {
    all.push_back(context);
  }
  return all;
}

void TDownloadList::CutLocked(TDownload& d, std::string reason, std::vector<TDownload>& cut) {
  // Only a running download needs cancelling, so this test comes before State changes. The copy is
  // made last, so that it carries the reason.
  if (d.State == "inProgress" && cancel_) {
    cancel_(d.Guid, ContextsOfLocked(d.FrameId));
  }
  std::cout << "orvani-render: download " << d.Name << " cut: " << reason << std::endl;
  d.State = "cut";
  d.CutReason = std::move(reason);
  cut.push_back(d);
}

std::string TDownloadList::LimitExceededLocked(const TDownload& d,
                                               TDownloadClock::time_point now) const {
  // The first limit exceeded gives the reason; an empty string means none. The bounds themselves
  // are allowed: by default exactly 16 MiB unasked stays, and one byte more is cut.
  if (!contextOfFrame_.contains(d.FrameId)) {
    return "it was started by a frame that is no tab's page";
  }
  if (!d.Asked && d.ReceivedBytes > limits_.UnaskedBytes) {
    return "the page started it without a click, and it grew past " + MiB(limits_.UnaskedBytes) +
           " before it was asked for; click its link to download it";
  }
  if (d.ReceivedBytes > limits_.MaxBytes) {
    return "it was larger than the server's limit of " + MiB(limits_.MaxBytes);
  }
  // Only a running download can be late; a completed one may lie longer than MaxTime until it is
  // fetched.
  if (d.State == "inProgress" && now - d.Began > limits_.MaxTime) {
    return "it took longer than the server's limit of " + std::to_string(limits_.MaxTime.count()) +
           " s";
  }
  return "";
}

std::vector<TDownload> TDownloadList::Enforce(TDownloadClock::time_point now) {
  std::vector<TDownload> cut;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [guid, d] : byGuid_) {
      // Entries already cut are skipped, so each is reported once; they stay in the map so that
      // the client can be told the reason.
      if (d.State == "inProgress" || d.State == "completed") {
        if (std::string reason = LimitExceededLocked(d, now); !reason.empty()) {
          CutLocked(d, std::move(reason), cut);
        }
      }
    }
  }
  if (!cut.empty()) {
    changed_.notify_all();
  }
  RemoveAll(cut);
  return cut;
}

void TDownloadList::BrowserEvent(const std::string& method, const TJson& params) {
  std::vector<TDownload> gone;
  if (method == "Browser.downloadWillBegin") {
    TDownload download;
    download.Name = OpaqueName();
    download.FrameId = params.value("frameId", "");
    download.Url = params.value("url", "");
    download.FileName = params.value("suggestedFilename", "");
    const std::string guid = params.value("guid", "");
    download.Guid = guid;
    download.Path = drawer_ + "/" + guid;
    download.MimeType = MimeTypeForName(download.FileName);
    if (download.FileName.empty()) {
      download.FileName = "download";
    }
    download.Began = TDownloadClock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    // Decided at the start: with a window until second 5, a download begun at 4.9 counts as asked
    // for and one begun at 5 does not. After that only Ask changes it.
    auto asked = askedUntil_.find(download.FrameId);
    download.Asked = asked != askedUntil_.end() && download.Began < asked->second;
    download.Sequence = ++sequence_;
    guidOfName_[download.Name] = guid;
    byGuid_[guid] = std::move(download);
    DropOldestLocked(byGuid_[guid].FrameId, gone);
  } else if (method == "Browser.downloadProgress") {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byGuid_.find(params.value("guid", ""));
    if (it == byGuid_.end()) {
      return;
    }
    TDownload& d = it->second;
    // A cut is final: a later report from the browser must not replace the state and the reason.
    if (d.State == "cut") {
      // The browser may still have written or renamed the file after it was cut.
      if (params.value("state", "") != "inProgress") {
        gone.push_back(d);
      }
    } else {
      d.State = params.value("state", d.State);
      d.ReceivedBytes = params.value("receivedBytes", d.ReceivedBytes);
    }
  } else {
    return;
  }
  changed_.notify_all();
  RemoveAll(gone);
  // Checked at once, so that an overrun need not wait for the watch's next look. Both branches
  // have released mutex_ by now, which Enforce takes again.
  Enforce(TDownloadClock::now());
}

// Entries in any state count, so cut and completed ones use up places too. With KeptPerFrame 16, a
// seventeenth entry makes the count 17 and the one with the lowest Sequence goes; the next pass
// counts 16 and returns.
void TDownloadList::DropOldestLocked(const std::string& frameId, std::vector<TDownload>& gone) {
  for (;;) {
    size_t count = 0;
    auto oldest = byGuid_.end();
    for (auto it = byGuid_.begin(); it != byGuid_.end(); ++it) {
      if (it->second.FrameId == frameId) {
        ++count;
        if (oldest == byGuid_.end() || it->second.Sequence < oldest->second.Sequence) {
          oldest = it;
        }
      }
    }
    if (count <= limits_.KeptPerFrame) {
      return;
    }
    CutLocked(oldest->second, "the page started more downloads than the server keeps", gone);
    guidOfName_.erase(oldest->second.Name);
    byGuid_.erase(oldest);
  }
}

void TDownloadList::TabOpened(const std::string& frameId, const std::string& contextId) {
  std::lock_guard<std::mutex> lock(mutex_);
  // This must come before the page can start a download, because Enforce cuts those of a frame it
  // does not find here.
  contextOfFrame_[frameId] = contextId;
}

void TDownloadList::TabClosed(const std::string& frameId) {
  std::vector<TDownload> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = byGuid_.begin(); it != byGuid_.end();) {
      if (it->second.FrameId != frameId) {
        ++it;
        continue;
      }
      if (it->second.State == "inProgress") {
        CutLocked(it->second, "its tab has closed", gone);
      } else {
        gone.push_back(it->second);
      }
      guidOfName_.erase(it->second.Name);
      it = byGuid_.erase(it);
    }
    // Erased only after the loop, since CutLocked looks up the frame's context here to cancel in
    // the right one.
    contextOfFrame_.erase(frameId);
    askedUntil_.erase(frameId);
  }
  RemoveAll(gone);
}

void TDownloadList::AskedUntil(const std::string& frameId, TDownloadClock::time_point until) {
  std::lock_guard<std::mutex> lock(mutex_);
  askedUntil_[frameId] = until;
}

bool TDownloadList::Ask(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto guid = guidOfName_.find(name);
  if (guid == guidOfName_.end()) {
    return false;
  }
  // A download already cut stays cut and still gives true, so that the caller can go on to read
  // the reason. at() relies on both maps being changed together under mutex_.
  byGuid_.at(guid->second).Asked = true;
  return true;
}

void TDownloadList::Taken(const std::string& name) {
  std::optional<TDownload> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto guid = guidOfName_.find(name);
    if (guid == guidOfName_.end()) {
      return;
    }
    gone = byGuid_.at(guid->second);
    byGuid_.erase(guid->second);
    guidOfName_.erase(guid);
  }
  RemoveDownloadFiles(*gone);
}

std::optional<TDownload> TDownloadList::Find(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto guid = guidOfName_.find(name);
  if (guid == guidOfName_.end()) {
    return std::nullopt;
  }
  return byGuid_.at(guid->second);
}

std::optional<TDownload> TDownloadList::NewestOf(const std::string& frameId, uint64_t after) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const TDownload* newest = nullptr;
  for (const auto& [guid, d] : byGuid_) {
    // Sequences start at 1, so an after of 0 admits every download of the frame; a LastSequence
    // noted before an action admits only those begun since.
    if (d.FrameId == frameId && d.Sequence > after &&
        (newest == nullptr || d.Sequence > newest->Sequence)) {
      newest = &d;
    }
  }
  if (newest == nullptr) {
    return std::nullopt;
  }
  return *newest;
}

uint64_t TDownloadList::LastSequence() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sequence_;
}

std::optional<TDownload> TDownloadList::WaitUntilDone(const std::string& name,
                                                      std::chrono::milliseconds bound) const {
  std::unique_lock<std::mutex> lock(mutex_);
  auto named = guidOfName_.find(name);
  if (named == guidOfName_.end()) {
    return std::nullopt;
  }
  const std::string guid = named->second; // the entry may go while we wait
  // The result is not needed: on a time-out the entry is returned still inProgress. The predicate
  // looks the guid up anew each time, because the entry may be erased while wait_for has released
  // mutex_.
  changed_.wait_for(lock, bound, [&] {
    auto it = byGuid_.find(guid);
    return it == byGuid_.end() || it->second.State != "inProgress";
  });
  auto it = byGuid_.find(guid);
  if (it == byGuid_.end()) {
    return std::nullopt;
  }
  return it->second;
}

} // namespace orvani::render
