// One client's tab: its own browser context (cookies, history) and page target in Chromium, and
// the operations the requests need: navigate, history, input events as real pointer and key
// events, paging, the link under a point, the selected text and the screenshot.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "render/devtoolsconnection.h"
#include "render/downloadlist.h"
#include "render/loadwatcher.h"
#include "render/requestwatch.h"

namespace orvani::render {

class TChromiumProcess;

// What the page view shows: the picture size in device pixels and the zoom.
struct TViewport {
  int Width = 1024;
  int Height = 768;     // 0: the whole page, as tall as it is (up to MaxHeight)
  int ViewHeight = 768; // the client's page view, the step of paging
  double Zoom = 1.0;
  bool operator==(const TViewport&) const = default;
};

struct TLinkAt {
  std::string Link;                             // absolute URL
  int Left = 0, Top = 0, Right = 0, Bottom = 0; // picture pixels
};

struct TPageState {
  std::string Url;
  std::string Title;
};

class TBrowserTab {
public:
  // Opens a new context and page in the browser. Raises TDevToolsError.
  TBrowserTab(std::shared_ptr<TChromiumProcess> browser, std::shared_ptr<TDownloadList> downloads,
              std::chrono::milliseconds loadTimeout);
  ~TBrowserTab();
  TBrowserTab(const TBrowserTab&) = delete;
  TBrowserTab& operator=(const TBrowserTab&) = delete;

  const std::string& TargetId() const { return targetId_; }
  bool HasPage() const { return hasPage_; }
  // The page's renderer has crashed; the tab is of no further use.
  bool Crashed() const;
  std::chrono::steady_clock::time_point CrashedAt() const;
  // The page stopped answering (a script that does not end, say); its page has been closed, so
  // its renderer no longer runs, and the tab is of no further use.
  bool Hung() const { return hung_; }

  // Begins the time budget of one request: every wait of the tab until the next BeginRequest ends
  // within the load time-out plus a few seconds from now, so that a hung page is answered in time.
  // Once abandoned says so (the client has hung up), a load is stopped and the waits end at once
  // with a TDevToolsError.
  void BeginRequest(std::function<bool()> abandoned = {});
  const TChromiumProcess* Browser() const { return browser_.get(); }

  void SetViewport(const TViewport& viewport);
  void SetLanguages(const std::string& lang);
  // Requests of the tab's pages to these URL patterns ("*" a wildcard) fail.
  void BlockUrls(const std::vector<std::string>& patterns);

  // Loads url (http or https; the caller checks). Raises TDevToolsError with a clear text when
  // the server does not answer in time; a page that answers but never finishes loading is left
  // as far as it got.
  void Navigate(const std::string& url);
  void Back();
  void Forward();
  void Reload();

  void Click(int x, int y);
  void Drag(int x1, int y1, int x2, int y2);
  void ScrollBy(int pixels); // picture pixels, negative: up
  // A key by its DOM name ("Enter", "Backspace", "ArrowUp", ...).
  void PressKey(const std::string& key);
  void TypeText(const std::string& utf8);

  std::optional<TLinkAt> LinkAt(int x, int y);
  std::string SelectedText();
  // What this tab's pages last wrote to their clipboard (each tab has its own).
  std::string ClipboardText();

  TPageState State();
  // A download the page started since the last one taken; each is handed out once.
  std::optional<TDownload> TakeNewDownload();
  // The screenshot as PNG bytes, or as JPEG of jpegQuality when it is above 0: the viewport, or
  // the whole page up to maxHeight pixels when the viewport's height is 0.
  std::string Capture(int maxHeight, int jpegQuality = 0);

  // The type the tab saw for a response of url ("" when unknown).
  std::string MimeOf(const std::string& url) const;

private:
  // What it means when a command gets no answer in time. Commands the browser answers itself
  // (navigation, history, network) may wait for a slow server; one that needs the page's renderer
  // and gets no answer finds the page hung, and the tab is closed.
  enum class TNoAnswer { MeansHung, IsTolerated };
  TJson Call(const std::string& method, const TJson& params = TJson::object(),
             std::chrono::milliseconds timeout = std::chrono::seconds(20),
             TNoAnswer noAnswer = TNoAnswer::MeansHung);
  TJson BrowserCall(const std::string& method, const TJson& params = TJson::object(),
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return Call(method, params, timeout, TNoAnswer::IsTolerated);
  }
  // Raises TDevToolsError, after stopping a load, when the request has been abandoned.
  void EndIfAbandoned();
  bool Abandoned() const { return abandoned_ && abandoned_(); }
  // Ends the page (and so its renderer) and its context, once.
  void ClosePage();
  // The time point d from now, or the request's end when that comes first.
  std::chrono::steady_clock::time_point Until(std::chrono::steady_clock::duration d) const;
  TJson Evaluate(const std::string& expression, bool awaitPromise = false);
  void Event(const std::string& method, const TJson& params);
  void BeginAction();
  // BeginAction for the client's own input, which lets the page start downloads.
  void BeginInput();
  std::optional<TDownload> NewDownload() const;
  // After an input event: waits for its effect to be drawn, or for the navigation it started to
  // load.
  void SettleAfterInput();
  void WaitForLoad(std::chrono::steady_clock::time_point deadline);
  // Lets the requests a loaded page's scripts make end, so that what they fetch is shown.
  void WaitForRequests(std::chrono::steady_clock::time_point deadline);
  void WaitForPaint();
  // Sets the device metrics: the viewport's width and zoom, cssHeight CSS pixels tall.
  void ApplyMetrics(int cssHeight);
  void StepHistory(int delta);
  void Mouse(const std::string& type, double x, double y, int buttons, int clickCount);

  std::shared_ptr<TChromiumProcess> browser_;
  std::shared_ptr<TDownloadList> downloads_;
  std::chrono::milliseconds loadTimeout_;
  std::string contextId_;
  std::string targetId_;
  std::string sessionId_;
  bool hasPage_ = false;
  bool hung_ = false;
  bool closed_ = false;
  std::chrono::steady_clock::time_point requestEnd_ = std::chrono::steady_clock::time_point::max();
  std::function<bool()> abandoned_;
  TViewport viewport_;
  bool viewportSet_ = false;
  int appliedHeight_ = 0; // CSS height last set on the browser
  std::string languages_;
  uint64_t downloadMark_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TLoadWatcher load_;
  TRequestWatch requests_;
  bool crashed_ = false;
  std::chrono::steady_clock::time_point crashedAt_;
  std::string clipboard_;
  std::map<std::string, std::string> mimeByUrl_;
  std::deque<std::string> mimeOrder_;
};

} // namespace orvani::render
