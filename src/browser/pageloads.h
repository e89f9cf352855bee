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

#include "protocol/formsettings.h"
#include "protocol/geometry.h"
#include "protocol/networkthread.h"
#include "protocol/pagedata.h"
#include "protocol/pageloadview.h"
#include "settings/prefsunit.h"

namespace orvani {

// What a page request asks for: a form action for a page, or a click on the page shown.
struct TPageAsk {
  std::string Name; // the action field's name and value; empty name: plain navigation
  std::string Value;
  std::string Url;         // empty: the page shown
  bool UrlChecked = false; // Url has passed ValidUrl already
  bool IsClick = false;
  TPoint Press; // a click's press and release positions, picture pixels
  TPoint Release;

  // A page form request for url, with the action field name=value when name is not empty.
  static TPageAsk Form(std::string name, std::string value, std::string url);
  // A page form request for an address the caller has checked with ValidUrl.
  static TPageAsk CheckedAddress(std::string url);
  static TPageAsk Click(TPoint press, TPoint release);
};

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
  // fails the URL check, or a click while no page is shown, starts nothing: false.
  bool Start(const TPageAsk& ask);
  // Asks the running fetch to stop; its result still arrives (as a failure).
  void Stop();
  // A request has been started and its result not yet handled (EndLoad).
  bool Running() const { return running_; }
  // The fetch is still at work (neither ended nor handing its result over).
  bool Fetching() const { return fetch_.IsNetworkThreadFetching(); }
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
  TFetchSlot fetch_; // last: stopped and waited for before the records above go
};

} // namespace orvani
