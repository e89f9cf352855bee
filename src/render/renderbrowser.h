// The one Chromium of the server: started at the beginning, started again when it has died,
// with the list of its downloads. Tabs keep the process they were opened in, so a restarted
// browser never receives commands meant for tabs of the old one.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "render/chromiumprocess.h"
#include "render/downloadlist.h"

namespace orvani::render {

class TRenderBrowser {
public:
  explicit TRenderBrowser(std::string chromiumPath, TDownloadLimits limits = {})
      : chromiumPath_(std::move(chromiumPath)), limits_(limits) {}

  // The running browser, started (again) when there is none or it has ended. Raises
  // std::runtime_error when Chromium cannot be started.
  std::shared_ptr<TChromiumProcess> Process();
  // The downloads of the running browser (empty list before the first start).
  std::shared_ptr<TDownloadList> Downloads();
  // How often the browser has been started.
  int Starts() const;
  // The running browser's profile drawer, "" when none runs; never starts one.
  std::string RunningProfile() const;

private:
  std::string chromiumPath_;
  TDownloadLimits limits_;
  mutable std::mutex mutex_;
  std::shared_ptr<TChromiumProcess> process_;
  std::shared_ptr<TDownloadList> downloads_ = std::make_shared<TDownloadList>("");
  int starts_ = 0;
};

} // namespace orvani::render
