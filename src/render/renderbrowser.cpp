/*
 * Starts Chromium when asked for and hands out that same process until it has ended, then replaces
 * it together with its download list. Process() also does the wiring: browser events go to the
 * list, and the list's cancellations go back to the browser. One mutex guards process, list and
 * start count, and is held through a whole start, so two callers cannot start two browsers.
 */
#include "render/renderbrowser.h"

#include <iostream>

namespace orvani::render {

std::shared_ptr<TChromiumProcess> TRenderBrowser::Process() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (process_ && process_->Alive()) {
    return process_;
  }
  if (process_) {
    std::cout << "orvani-render: Chromium has ended; starting it again" << std::endl;
  }
  process_.reset();
  auto process = std::make_shared<TChromiumProcess>(chromiumPath_);
  // Cancelled without waiting: the list may cut a download on the reading thread.
  std::weak_ptr<TChromiumProcess> weak = process;
  // Holds the process weakly: its listener below holds the list and the list holds this function,
  // so a strong pointer would close a circle.
  auto cancel = [weak](const std::string& guid, const std::vector<std::string>& contexts) {
    if (auto browser = weak.lock()) {
      for (const std::string& context : contexts) {
        TJson params = {{"guid", guid}};
        if (!context.empty()) {
          params["browserContextId"] = context;
        }
        browser->DevTools().Send("Browser.cancelDownload", params, "");
      }
    }
  };
  auto downloads = std::make_shared<TDownloadList>(process->DownloadDrawer(), limits_, cancel);
  downloads->StartWatch();
  process->DevTools().Listen("", [downloads](const std::string& method, const TJson& params) {
    downloads->BrowserEvent(method, params);
  });
  // Set only now: when the start throws, process_ stays empty and the next call tries again.
  process_ = process;
  downloads_ = downloads;
  ++starts_;
  return process_;
}

std::shared_ptr<TDownloadList> TRenderBrowser::Downloads() {
  std::lock_guard<std::mutex> lock(mutex_);
  return downloads_;
}

std::string TRenderBrowser::RunningProfile() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return process_ && process_->Alive() ? process_->ProfileDrawer() : std::string();
}

int TRenderBrowser::Starts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return starts_;
}

} // namespace orvani::render
