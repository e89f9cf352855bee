/*
 * Runs fetches through one slot and records what they deliver. Start gives each request a number
 * and files the test's record under it, and Receive uses that number to find the record again,
 * fill it and store the result. Fetch joins the two by running the GUI queue through PumpUntil
 * until a result for its record appears.
 */
#include "support/fetchharness.h"

#include <gtest/gtest.h>

#include "app/session.h"
#include "platform/os/drawers.h"
#include "platform/os/guiqueue.h"

namespace orvani::test {

TFetchHarness::TFetchHarness() {
  SetGuiThread();
  ReopenGuiQueue();
  RemoveTempDrawer();
}

TFetchHarness::~TFetchHarness() {
  slot_.FreeNetworkThread();
  RemoveTempDrawer();
}

void TFetchHarness::Start(TPageData& rec) {
  const uint64_t number = ++lastNumber_;
  // Filed before the thread starts, so that Receive can find the record however soon the result
  // comes.
  started_[number] = &rec;
  slot_.StartNetworkThread(
      rec.RequestCopy(), number, [this](TPageResult& result) { Receive(result); },
      [this] {
        PictureArrivals.push_back({IsGuiThread(), results_.size()});
      });
}

void TFetchHarness::Receive(TPageResult& delivered) {
  TFetchResult result;
  // An unknown number gives a null record here; the result is still stored, but its page is not
  // copied.
  result.Rec = started_[delivered.Request];
  result.InGuiThread = IsGuiThread();
  result.Success = delivered.Success;
  result.ErrorText = delivered.ErrorText;
  result.WRPVersionText = delivered.WRPVersionText;
  result.ServerVersionText = delivered.ServerVersionText;
  result.DownloadLink = delivered.DownloadLink;
  result.DownloadMime = delivered.DownloadMime;
  result.PictureChange = delivered.PictureChange;
  if (delivered.Page && result.Rec) {
    // Taken out of the result, so that the picture file stays; rec shares the picture.
    const std::unique_ptr<TPageData> page = std::move(delivered.Page);
    // Done before the result is stored and OnDelivered runs, so the callback already sees the
    // filled record.
    result.Rec->Assign(*page);
  }
  results_.push_back(result);
  if (OnDelivered) {
    // The reference points into results_ and holds only until another result is added.
    OnDelivered(results_.back());
  }
}

void TFetchHarness::UseServer(const std::string& baseUrl, const std::string& token) {
  OrvaniBaseURL = baseUrl;
  OrvaniServerToken = token;
  OrvaniVer = GetLongPrgName();
}

TFetchResult TFetchHarness::Fetch(TPageData& rec, std::chrono::milliseconds timeout) {
  // Results before this index belong to earlier fetches: with 2 already stored, the search starts
  // at index 2, so an old result for the same record is not taken for the new one.
  const size_t before = results_.size();
  Start(rec);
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
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // time-out of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    CheckSynchronize(20);
  }
  return true;
}

} // namespace orvani::test
