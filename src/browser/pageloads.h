// TPageLoads: the one owner of the page cycle. It holds the page shown, the page requests still
// running and the fetch thread; it builds every request (form actions and clicks) in one place,
// starts its fetch and takes the result over. The window (through TPageLoadView) only shows what
// happens; the owner is toolkit-free and runs in the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/inputqueue.h"
#include "browser/pageask.h"
#include "protocol/formsettings.h"
#include "protocol/geometry.h"
#include "protocol/networkthread.h"
#include "protocol/pagedata.h"
#include "protocol/pageloadview.h"
#include "settings/prefsunit.h"

namespace orvani {

// A request started and not yet taken over; a failed one stays until the owner goes.
struct TRunningRequest {
  uint64_t Number = 0;
  std::unique_ptr<TPageData> Request;
};
using TRunningRequests = std::vector<TRunningRequest>;

// What became of a result handed to TakeResult.
enum class TPageOutcome {
  Failed,     // the request failed: the page shown stays
  TakenOver,  // the answer is now the page shown
  NotRunning, // it succeeded, but its request was no longer running: nothing changes
};

class TPageLoads {
public:
  TPageLoads(TPageLoadView& view, const TGeneralPrefs& prefs);
  // Stops a fetch still running and waits for it; releases the page shown (its picture file is
  // deleted).
  ~TPageLoads();
  TPageLoads(const TPageLoads&) = delete;
  TPageLoads& operator=(const TPageLoads&) = delete;

  // Starts a request: the loading state, the request record, its fetch. A form request whose URL
  // fails the URL check starts nothing: false. A request for a new address (no action field)
  // empties the input queue.
  bool Start(const TPageAsk& ask);
  // Input on the page (keys, text, clicks): started at once when no request runs, else kept in
  // the input queue, in order, until the running request has been handled. True when started or
  // kept.
  bool Send(const TPageAsk& ask);
  // Once a result has been handled: starts the oldest input kept, if any (one whose start is
  // refused is dropped and the next tried). True when a request was started.
  bool SendQueued();
  // Asks the running fetch to stop; its result still arrives (as a failure). The input queue is
  // emptied.
  void Stop();
  const TInputQueue& Queue() const { return queue_; }
  // A request has been started and its result not yet handled (EndLoad).
  bool Running() const { return running_; }
  // The fetch is still at work (neither ended nor handing its result over).
  bool Fetching() const { return fetch_.IsNetworkThreadFetching(); }
  // The fetch at work has the server's page answer and only loads its picture now.
  bool FetchPastTheAnswer() const { return fetch_.IsNetworkThreadPastTheAnswer(); }
  // How the fetches load their pictures from now on (tests give slow or failing loaders).
  void SetPictureLoader(TPictureLoader loader) { fetch_.PictureLoader = std::move(loader); }
  // Program end: stops the fetch and waits for it.
  void ReleaseFetch() { fetch_.FreeNetworkThread(); }

  TPageData& Shown() { return shown_; }
  const TPageData& Shown() const { return shown_; }
  const TRunningRequests& RunningRequests() const { return requests_; }
  // The fitted sizes the last page form request asked for.
  const TFitToWindowSize& AskedSize() const { return askedSize_; }

  // The receiver of every result (the window's result handler); it calls TakeResult.
  std::function<void(TPageResult& result)> OnResult;
  // For a success whose request is still running, makes the answer the page shown (the previous
  // picture released).
  TPageOutcome TakeResult(TPageResult& result);
  // The result has been handled: no request runs any more.
  void EndLoad() { running_ = false; }
  // Releases the picture of the page shown and deletes its file.
  void ReleaseShownPicture();

  // Posts the form fields of the placeholder page (the services configuration's StopRescueUrl)
  // so that the server's browser leaves a page it is stuck on; the answer is discarded.
  // Blocking; a transport failure raises THttpError.
  void SendStopRescue();

private:
  std::unique_ptr<TPageData> BuildRequest(const TPageAsk& ask);

  TPageLoadView& view_;
  const TGeneralPrefs& prefs_;
  TPageData shown_;
  TRunningRequests requests_;
  uint64_t lastNumber_ = 0;
  bool running_ = false;
  TFitToWindowSize askedSize_;
  TInputQueue queue_;
  TFetchSlot fetch_; // last: stopped and waited for before the records above go
};

} // namespace orvani
