#include "support/fetchharness.h"

#include <gtest/gtest.h>

#include "app/session.h"
#include "platform/os/drawers.h"
#include "platform/os/guiqueue.h"
#include "protocol/networkthread.h"

namespace orvani::test {

TFetchHarness::TFetchHarness() {
  SetGuiThread();
  ReopenGuiQueue();
  RemoveTempDrawer();
  OnThreadEvent = [this](TNetworkThread& thread) {
    TFetchResult result;
    result.Rec = thread.PageData;
    result.InGuiThread = IsGuiThread();
    result.Success = thread.Success;
    result.ErrorText = thread.ErrorText;
    result.WRPVersionText = thread.WRPVersionText;
    result.ServerVersionText = thread.ServerVersionText;
    result.DownloadLink = thread.DownloadLink;
    result.DownloadMime = thread.DownloadMime;
    results_.push_back(result);
    if (OnDelivered) {
      OnDelivered(results_.back());
    }
  };
}

TFetchHarness::~TFetchHarness() {
  FreeNetworkThread();
  OnThreadEvent = nullptr;
  RemoveTempDrawer();
}

void TFetchHarness::UseServer(const std::string& baseUrl, const std::string& token) {
  OrvaniBaseURL = baseUrl;
  OrvaniServerToken = token;
  OrvaniVer = GetLongPrgName();
}

TFetchResult TFetchHarness::Fetch(TPageData& rec, std::chrono::milliseconds timeout) {
  const size_t before = results_.size();
  StartNetworkThread(&rec);
  bool delivered = PumpUntil(
      [&] {
        for (size_t i = before; i < results_.size(); ++i) {
          if (results_[i].Rec == &rec) {
            return true;
          }
        }
        return false;
      },
      timeout);
  EXPECT_TRUE(delivered) << "no result delivered";
  for (size_t i = before; i < results_.size(); ++i) {
    if (results_[i].Rec == &rec) {
      return results_[i];
    }
  }
  return {};
}

bool TFetchHarness::PumpUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    CheckSynchronize(20);
  }
  return true;
}

} // namespace orvani::test
