#include "render/downloadlist.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace orvani::render {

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

void TDownloadList::BrowserEvent(const std::string& method, const TJson& params) {
  if (method == "Browser.downloadWillBegin") {
    TDownload download;
    download.Name = OpaqueName();
    download.FrameId = params.value("frameId", "");
    download.Url = params.value("url", "");
    download.FileName = params.value("suggestedFilename", "");
    const std::string guid = params.value("guid", "");
    download.Path = drawer_ + "/" + guid;
    download.MimeType = MimeTypeForName(download.FileName);
    if (download.FileName.empty()) {
      download.FileName = "download";
    }
    std::lock_guard<std::mutex> lock(mutex_);
    download.Sequence = ++sequence_;
    guidOfName_[download.Name] = guid;
    byGuid_[guid] = std::move(download);
  } else if (method == "Browser.downloadProgress") {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byGuid_.find(params.value("guid", ""));
    if (it == byGuid_.end()) {
      return;
    }
    it->second.State = params.value("state", it->second.State);
    it->second.ReceivedBytes = params.value("receivedBytes", it->second.ReceivedBytes);
  } else {
    return;
  }
  changed_.notify_all();
}

std::optional<TDownload> TDownloadList::NewestOf(const std::string& frameId, uint64_t after) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const TDownload* newest = nullptr;
  for (const auto& [guid, d] : byGuid_) {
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
  auto guid = guidOfName_.find(name);
  if (guid == guidOfName_.end()) {
    return std::nullopt;
  }
  changed_.wait_for(lock, bound, [&] { return byGuid_.at(guid->second).State != "inProgress"; });
  return byGuid_.at(guid->second);
}

} // namespace orvani::render
