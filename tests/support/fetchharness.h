// TFetchHarness: runs page requests through the fetch thread without a window. The calling thread
// plays the GUI thread: it runs the GUI call queue while it waits, and a receiver of its own
// records every delivered result and copies a delivered page into the record it was started for.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/networkthread.h"
#include "protocol/pagedata.h"

namespace orvani::test {

struct TFetchResult {
  TPageData* Rec = nullptr;
  bool InGuiThread = false;
  bool Success = false;
  std::string ErrorText;
  std::string WRPVersionText;
  std::string ServerVersionText;
  std::string DownloadLink;
  std::string DownloadMime;
  TPictureChange PictureChange;
};

class TFetchHarness {
public:
  // Makes the calling thread the GUI thread, opens the GUI queue, starts with an empty "T:" and
  // installs the recording receiver.
  TFetchHarness();
  // Releases the current fetch thread and the receiver; removes "T:".
  ~TFetchHarness();
  TFetchHarness(const TFetchHarness&) = delete;
  TFetchHarness& operator=(const TFetchHarness&) = delete;

  // Points the session at a server: OrvaniBaseURL, OrvaniServerToken, and OrvaniVer as after
  // start-up (" Orvani 0.7").
  static void UseServer(const std::string& baseUrl, const std::string& token);

  // Starts the fetch of a copy of rec; a page delivered for it is assigned to rec, picture file
  // and all. rec must outlive the delivery.
  void Start(TPageData& rec);
  void Stop() { slot_.StopNetworkThread(); }
  bool Running() const { return slot_.IsNetworkThreadRunning(); }

  // Starts the fetch of rec and runs the GUI queue until its result has been delivered.
  // Fails the test (and returns an empty result) when nothing arrives within the time-out.
  TFetchResult Fetch(TPageData& rec, std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // Runs the GUI queue until done() is true or the time-out has passed; returns done().
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // Every result delivered so far, in order.
  const std::vector<TFetchResult>& Results() const { return results_; }
  // Each time a fetch told that its picture has arrived and is decoded next: whether that ran in
  // the GUI thread, and how many results had been delivered by then.
  struct TPictureArrival {
    bool InGuiThread = false;
    size_t DeliveredBefore = 0;
  };
  std::vector<TPictureArrival> PictureArrivals;
  // Called in the GUI thread inside each delivery, after the result was recorded.
  std::function<void(const TFetchResult&)> OnDelivered;

private:
  void Receive(TPageResult& result);

  std::vector<TFetchResult> results_;
  std::map<uint64_t, TPageData*> started_; // request number -> the test's record
  uint64_t lastNumber_ = 0;
  TFetchSlot slot_; // last: released before the records above
};

} // namespace orvani::test
