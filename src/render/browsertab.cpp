#include "render/browsertab.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "render/base64.h"
#include "render/chromiumprocess.h"
#include "render/keyinput.h"
#include "render/onewindowscript.h"
#include "render/pageclipboard.h"
#include "render/tabhistory.h"

namespace orvani::render {

namespace {

constexpr auto kPaintBound = std::chrono::seconds(3);
// Downloads a page starts this long after the client's input count as asked for by the client,
// as long as a browser's user activation lasts.
constexpr auto kUserActivation = std::chrono::seconds(5);
// After a load or an input, the page's own requests may go on (a search page fetching its
// results one after another): the picture waits until none has run for kRequestQuiet, at most
// kRequestQuietBound. A page without such requests is not held up.
constexpr auto kRequestQuiet = std::chrono::milliseconds(100);
constexpr auto kRequestQuietBound = std::chrono::seconds(3);
// A script evaluation or an input event that a live page answers in milliseconds.
constexpr auto kPageAnswerBound = std::chrono::seconds(5);
// What a request may take beyond the load time-out: the paint, the capture and the page state.
constexpr auto kRequestSlack = std::chrono::seconds(4);
constexpr const char* kHungText =
    "The page stopped responding (a script that does not end?) and has been closed";
constexpr const char* kAbandonedText = "The client closed its connection; its request was ended";

} // namespace

TBrowserTab::TBrowserTab(std::shared_ptr<TChromiumProcess> browser,
                         std::shared_ptr<TDownloadList> downloads,
                         std::chrono::milliseconds loadTimeout)
    : browser_(std::move(browser)), downloads_(std::move(downloads)), loadTimeout_(loadTimeout) {
  TDevToolsConnection& devTools = browser_->DevTools();
  contextId_ = devTools.Call("Target.createBrowserContext", {{"disposeOnDetach", true}})
                   .value("browserContextId", "");
  targetId_ =
      devTools
          .Call("Target.createTarget", {{"url", "about:blank"}, {"browserContextId", contextId_}})
          .value("targetId", "");
  sessionId_ = devTools.Call("Target.attachToTarget", {{"targetId", targetId_}, {"flatten", true}})
                   .value("sessionId", "");
  load_ = TLoadWatcher(targetId_);
  devTools.Listen(sessionId_, [this](const std::string& method, const TJson& params) {
    Event(method, params);
  });
  Call("Page.enable");
  Call("Inspector.enable"); // tells when the page's renderer crashes
  Call("Page.addScriptToEvaluateOnNewDocument", {{"source", kOneWindowScript}});
  Call("Runtime.enable"); // reports the clipboard binding's calls
  Call("Runtime.addBinding", {{"name", kClipboardBinding}});
  Call("Page.addScriptToEvaluateOnNewDocument", {{"source", kTabClipboardScript}});
  // The page behaves as a focused window: focus, caret and clipboard work as for a user.
  Call("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
  BrowserCall("Network.enable",
              {{"maxTotalBufferSize", 1 << 20}, {"maxResourceBufferSize", 1 << 18}});
  downloads_->TabOpened(targetId_, contextId_);
  devTools.Call("Browser.setDownloadBehavior", {{"behavior", "allowAndName"},
                                                {"browserContextId", contextId_},
                                                {"downloadPath", browser_->DownloadDrawer()},
                                                {"eventsEnabled", true}});
  downloadMark_ = downloads_->LastSequence();
}

TBrowserTab::~TBrowserTab() {
  browser_->DevTools().StopListening(sessionId_);
  downloads_->TabClosed(targetId_);
  ClosePage();
}

void TBrowserTab::ClosePage() {
  if (closed_ || !browser_->Alive()) {
    return;
  }
  closed_ = true;
  TDevToolsConnection& devTools = browser_->DevTools();
  try {
    devTools.Call("Target.closeTarget", {{"targetId", targetId_}}, "", std::chrono::seconds(5));
    devTools.Call("Target.disposeBrowserContext", {{"browserContextId", contextId_}}, "",
                  std::chrono::seconds(5));
  } catch (const TDevToolsError&) {
    // The browser is going or gone; its context goes with it.
  }
}

void TBrowserTab::BeginRequest(std::function<bool()> abandoned) {
  requestEnd_ = std::chrono::steady_clock::now() + loadTimeout_ + kRequestSlack;
  abandoned_ = std::move(abandoned);
}

void TBrowserTab::EndIfAbandoned() {
  if (Abandoned()) {
    browser_->DevTools().Send("Page.stopLoading", TJson::object(), sessionId_);
    throw TDevToolsError(kAbandonedText);
  }
}

std::chrono::steady_clock::time_point
TBrowserTab::Until(std::chrono::steady_clock::duration d) const {
  const auto now = std::chrono::steady_clock::now();
  return requestEnd_ - now < d ? requestEnd_ : now + d;
}

TJson TBrowserTab::Call(const std::string& method, const TJson& params,
                        std::chrono::milliseconds timeout, TNoAnswer noAnswer) {
  if (hung_) {
    throw TDevToolsError(kHungText);
  }
  EndIfAbandoned();
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(Until(timeout) -
                                                                 std::chrono::steady_clock::now());
  try {
    if (left.count() <= 0) {
      throw TDevToolsError(method + " had no time left", false, true);
    }
    return browser_->DevTools().Call(method, params, sessionId_, left, abandoned_);
  } catch (const TDevToolsError& e) {
    EndIfAbandoned();
    if (!e.TimedOut || noAnswer == TNoAnswer::IsTolerated) {
      throw;
    }
    hung_ = true;
    ClosePage();
    throw TDevToolsError(std::string(kHungText) + " (" + e.what() + ")");
  }
}

TJson TBrowserTab::Evaluate(const std::string& expression, bool awaitPromise) {
  TJson result =
      Call("Runtime.evaluate",
           {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", awaitPromise}},
           awaitPromise ? std::chrono::milliseconds(kPaintBound) : kPageAnswerBound,
           awaitPromise ? TNoAnswer::IsTolerated : TNoAnswer::MeansHung);
  if (result.contains("exceptionDetails")) {
    return TJson();
  }
  return result["result"].value("value", TJson());
}

void TBrowserTab::Event(const std::string& method, const TJson& params) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (load_.Event(method, params)) {
    // one of the main frame's loading events
  } else if (method == "Page.javascriptDialogOpening") {
    // Nobody is there to answer a dialog, and it would hold the page: alerts and confirmations
    // are accepted, prompts get their default text. Sent without waiting (this is the reader).
    browser_->DevTools().Send("Page.handleJavaScriptDialog",
                              {{"accept", true}, {"promptText", params.value("defaultPrompt", "")}},
                              sessionId_);
    return;
  } else if (method == "Page.frameNavigated" && params.contains("frame") &&
             !params["frame"].contains("parentId")) {
    // A new document has no user activation: what it starts on its own was not asked for. Told
    // here, in the order of the browser's events, so that a download the new page starts at once
    // is never taken for the one the navigation asked for.
    downloads_->AskedUntil(targetId_, {});
  } else if (method == "Inspector.targetCrashed") {
    crashed_ = true;
    crashedAt_ = std::chrono::steady_clock::now();
    browser_->DevTools().EndSession(sessionId_);
  } else if (method == "Runtime.bindingCalled" && params.value("name", "") == kClipboardBinding) {
    clipboard_ = params.value("payload", "").substr(0, 1 << 20);
  } else if (method == "Network.responseReceived" && params.contains("response")) {
    // The newest answer for an address wins: an address that failed once (an error page) and
    // then answered with the file must be offered with the file's type.
    const std::string url = params["response"].value("url", "");
    if (mimeByUrl_.insert_or_assign(url, params["response"].value("mimeType", "")).second) {
      mimeOrder_.push_back(url);
      if (mimeOrder_.size() > 200) {
        mimeByUrl_.erase(mimeOrder_.front());
        mimeOrder_.pop_front();
      }
    }
  } else if (requests_.Event(method, params, std::chrono::steady_clock::now())) {
    // one of the page's own requests started or ended
  } else {
    return;
  }
  changed_.notify_all();
}

bool TBrowserTab::Crashed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return crashed_;
}

std::chrono::steady_clock::time_point TBrowserTab::CrashedAt() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return crashedAt_;
}

std::string TBrowserTab::MimeOf(const std::string& url) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = mimeByUrl_.find(url);
  return it == mimeByUrl_.end() ? std::string() : it->second;
}

void TBrowserTab::SetViewport(const TViewport& viewport) {
  // The whole page (height 0) is laid out at the client's view height, as the client shows it;
  // Capture makes the viewport as tall as the content only for the picture.
  const int pictureHeight = viewport.Height > 0 ? viewport.Height : viewport.ViewHeight;
  const int cssHeight = std::max(1, static_cast<int>(std::lround(pictureHeight / viewport.Zoom)));
  if (viewportSet_ && viewport == viewport_ && cssHeight == appliedHeight_) {
    return;
  }
  viewport_ = viewport;
  ApplyMetrics(cssHeight);
  viewportSet_ = true;
}

void TBrowserTab::ApplyMetrics(int cssHeight) {
  const int cssWidth = std::max(1, static_cast<int>(std::lround(viewport_.Width / viewport_.Zoom)));
  Call("Emulation.setDeviceMetricsOverride", {{"width", cssWidth},
                                              {"height", cssHeight},
                                              {"deviceScaleFactor", viewport_.Zoom},
                                              {"mobile", false}});
  appliedHeight_ = cssHeight;
}

void TBrowserTab::SetLanguages(const std::string& lang) {
  if (lang == languages_) {
    return;
  }
  TJson headers = TJson::object();
  if (!lang.empty()) {
    headers["Accept-Language"] = lang;
  }
  BrowserCall("Network.setExtraHTTPHeaders", {{"headers", headers}});
  languages_ = lang;
}

std::optional<TDownload> TBrowserTab::TakeNewDownload() {
  auto download = NewDownload();
  if (download) {
    downloadMark_ = download->Sequence;
  }
  return download;
}

void TBrowserTab::BeginAction() {
  std::lock_guard<std::mutex> lock(mutex_);
  load_.BeginAction();
  requests_.BeginAction(std::chrono::steady_clock::now());
}

void TBrowserTab::BeginInput() {
  BeginAction();
  downloads_->AskedUntil(targetId_, std::chrono::steady_clock::now() + kUserActivation);
}

std::optional<TDownload> TBrowserTab::NewDownload() const {
  auto download = downloads_->NewestOf(targetId_, downloadMark_);
  if (download) {
    const std::string seen = MimeOf(download->Url);
    if (!seen.empty()) {
      download->MimeType = seen;
    }
  }
  return download;
}

void TBrowserTab::WaitForLoad(std::chrono::steady_clock::time_point deadline) {
  // Waits for the main frame to stop loading; what has not loaded by the deadline is stopped and
  // shown as it rendered.
  bool stopped = false;
  {
    // In short slices, so that a browser that dies meanwhile is noticed at once.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopped && browser_->Alive() && std::chrono::steady_clock::now() < deadline &&
           !Abandoned()) {
      stopped = changed_.wait_until(
          lock,
          std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)),
          [&] { return load_.LoadedSinceAction(); });
    }
  }
  if (!browser_->Alive()) {
    throw TDevToolsError("The browser has ended", true);
  }
  EndIfAbandoned();
  if (!stopped) {
    BrowserCall("Page.stopLoading");
  }
}

void TBrowserTab::WaitForRequests(std::chrono::steady_clock::time_point deadline) {
  using TClock = std::chrono::steady_clock;
  const auto end = std::min(deadline, TClock::now() + kRequestQuietBound);
  for (;;) {
    uint64_t seen = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        const auto now = TClock::now();
        if (now >= end || !browser_->Alive() || Abandoned()) {
          return; // an abandoned request ends at its next call
        }
        if (requests_.QuietFor(kRequestQuiet, now)) {
          break;
        }
        // In short slices, so that a browser that dies meanwhile is noticed at once.
        const auto quietAt = requests_.QuietAt(kRequestQuiet);
        changed_.wait_until(lock, std::min(end, quietAt > now ? quietAt : now + kRequestQuiet));
      }
      if (load_.StartedSinceAction() && !load_.LoadedSinceAction()) {
        return; // a load stopped at its time-out: the page is not waited for further
      }
      seen = requests_.Changes();
    }
    // A script still busy (a search computing its results before it fetches them) keeps the
    // network quiet too: a task of our own runs once it has ended, and what it started then
    // counts.
    try {
      Evaluate("new Promise(r => setTimeout(() => r(1), 0))", true);
    } catch (const TDevToolsError& e) {
      if (e.BrowserGone) {
        throw;
      }
      return; // too busy to answer within the bound: captured as it stands
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (requests_.Changes() == seen) {
      return;
    }
  }
}

void TBrowserTab::WaitForPaint() {
  try {
    Evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))",
             true);
  } catch (const TDevToolsError& e) {
    if (e.BrowserGone) {
      throw;
    }
    // A page too busy to paint within the bound is captured as it stands.
  }
}

void TBrowserTab::Navigate(const std::string& url) {
  BeginAction();
  const auto deadline = Until(loadTimeout_);
  // The client asked for this address: a download it turns out to be is asked for, and so is
  // nothing the page starts once it has come.
  downloads_->AskedUntil(targetId_, deadline);
  TJson result;
  try {
    result = BrowserCall("Page.navigate", {{"url", url}}, loadTimeout_);
  } catch (const TDevToolsError& e) {
    downloads_->AskedUntil(targetId_, {});
    if (e.BrowserGone || Abandoned()) {
      throw;
    }
    try {
      BrowserCall("Page.stopLoading", TJson::object(), std::chrono::seconds(5));
    } catch (const TDevToolsError&) {
    }
    throw TDevToolsError("The page did not answer within " +
                         std::to_string(loadTimeout_.count() / 1000) + " s: " + url);
  }
  hasPage_ = true;
  if (result.value("errorText", "") != "net::ERR_ABORTED") {
    downloads_->AskedUntil(targetId_, {});
  }
  if (!result.contains("loaderId")) {
    // Within the same document (a "#" target): nothing loads.
    WaitForPaint();
    return;
  }
  if (result.value("errorText", "") == "net::ERR_ABORTED") {
    // A download: the page stays as it was.
    SettleAfterInput();
    downloads_->AskedUntil(targetId_, {});
    return;
  }
  WaitForLoad(deadline);
  WaitForRequests(deadline);
  WaitForPaint();
}

void TBrowserTab::SettleAfterInput() {
  // The input's handlers have run when its events are answered, and a navigation they start
  // (a link, a form sent by Return, a script's location) is reported before the page draws its
  // next frames: once those are drawn, either the input's effect is on the page or its load has
  // begun. A navigation a script starts later, on a timer of its own, is seen by the next request.
  WaitForPaint();
  bool started = false;
  bool fetching = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    started = load_.StartedSinceAction();
    fetching = requests_.StartedSinceAction();
  }
  if (started) {
    WaitForLoad(Until(loadTimeout_));
  }
  // What the input made the page fetch (search results, a form's answer) is waited for; an input
  // that started nothing is captured at once.
  if (started || fetching) {
    WaitForRequests(Until(loadTimeout_));
    WaitForPaint();
  }
}

void TBrowserTab::Back() {
  StepHistory(-1);
}

void TBrowserTab::Forward() {
  StepHistory(1);
}

void TBrowserTab::StepHistory(int delta) {
  if (auto entry = HistoryStep(BrowserCall("Page.getNavigationHistory"), delta)) {
    BeginAction();
    BrowserCall("Page.navigateToHistoryEntry", {{"entryId", *entry}});
    SettleAfterInput();
  }
}

void TBrowserTab::Reload() {
  BeginAction();
  BrowserCall("Page.reload", {{"ignoreCache", true}});
  SettleAfterInput();
}

void TBrowserTab::Mouse(const std::string& type, double x, double y, int buttons, int clickCount) {
  TJson params = {{"type", type}, {"x", x}, {"y", y}, {"buttons", buttons}};
  if (type != "mouseMoved") {
    params["button"] = "left";
    params["clickCount"] = clickCount;
  } else {
    params["button"] = buttons != 0 ? "left" : "none";
  }
  Call("Input.dispatchMouseEvent", params);
}

void TBrowserTab::Click(int x, int y) {
  BeginInput();
  const double cx = x / viewport_.Zoom;
  const double cy = y / viewport_.Zoom;
  Mouse("mouseMoved", cx, cy, 0, 0);
  Mouse("mousePressed", cx, cy, 1, 1);
  Mouse("mouseReleased", cx, cy, 0, 1);
  SettleAfterInput();
}

void TBrowserTab::Drag(int x1, int y1, int x2, int y2) {
  BeginInput();
  const double z = viewport_.Zoom;
  Mouse("mouseMoved", x1 / z, y1 / z, 0, 0);
  Mouse("mousePressed", x1 / z, y1 / z, 1, 1);
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    Mouse("mouseMoved", (x1 + (x2 - x1) * i / double(kSteps)) / z,
          (y1 + (y2 - y1) * i / double(kSteps)) / z, 1, 0);
  }
  Mouse("mouseReleased", x2 / z, y2 / z, 0, 1);
  SettleAfterInput();
}

void TBrowserTab::ScrollBy(int pixels) {
  BeginAction();
  Evaluate("window.scrollBy({top: " + std::to_string(pixels / viewport_.Zoom) +
           ", behavior: 'instant'}), 0");
  WaitForPaint();
}

void TBrowserTab::PressKey(const std::string& key) {
  const std::vector<TJson> events = KeyEvents(key);
  if (events.empty()) {
    return;
  }
  BeginInput();
  for (const TJson& event : events) {
    Call("Input.dispatchKeyEvent", event);
  }
  SettleAfterInput();
}

void TBrowserTab::TypeText(const std::string& utf8) {
  BeginInput();
  for (const TJson& event : TypingEvents(utf8)) {
    Call("Input.dispatchKeyEvent", event);
  }
  SettleAfterInput();
}

std::optional<TLinkAt> TBrowserTab::LinkAt(int x, int y) {
  BeginRequest(); // a request of its own
  const double z = viewport_.Zoom;
  TJson found =
      Evaluate("(() => { const e = document.elementFromPoint(" + std::to_string(x / z) + ", " +
               std::to_string(y / z) +
               "); const a = e && e.closest('a[href]'); if (!a) return null;"
               " const r = a.getBoundingClientRect();"
               " return {href: a.href, l: r.left, t: r.top, r: r.right, b: r.bottom}; })()");
  if (!found.is_object() || found.value("href", "").empty()) {
    return std::nullopt;
  }
  auto picture = [z](double css, bool up) {
    const double v = css * z;
    return std::max(0, static_cast<int>(up ? std::ceil(v) : std::floor(v)));
  };
  TLinkAt link;
  link.Link = found.value("href", "");
  link.Left = picture(found.value("l", 0.0), false);
  link.Top = picture(found.value("t", 0.0), false);
  link.Right = picture(found.value("r", 0.0), true);
  link.Bottom = picture(found.value("b", 0.0), true);
  return link;
}

std::string TBrowserTab::SelectedText() {
  BeginRequest(); // a request of its own
  TJson text =
      Evaluate("(() => { const e = document.activeElement;"
               " if (e && (e.tagName === 'TEXTAREA' || e.tagName === 'INPUT') &&"
               " typeof e.selectionStart === 'number' && e.selectionEnd > e.selectionStart)"
               " return e.value.substring(e.selectionStart, e.selectionEnd);"
               " return String(window.getSelection()); })()");
  return text.is_string() ? text.get<std::string>() : std::string();
}

std::string TBrowserTab::ClipboardText() {
  std::lock_guard<std::mutex> lock(mutex_);
  return clipboard_;
}

void TBrowserTab::BlockUrls(const std::vector<std::string>& patterns) {
  Call("Network.setBlockedURLs", {{"urls", patterns}});
}

TPageState TBrowserTab::State() {
  TJson history = BrowserCall("Page.getNavigationHistory");
  const size_t index = history.value("currentIndex", 0);
  TPageState state;
  if (history.contains("entries") && index < history["entries"].size()) {
    state.Url = history["entries"][index].value("url", "");
    state.Title = history["entries"][index].value("title", "");
  }
  // The document's own title is current at once; the history's copy may lag behind a script
  // that has just changed it.
  TJson title = Evaluate("document.title");
  if (title.is_string() && !title.get<std::string>().empty()) {
    state.Title = title.get<std::string>();
  } else if (state.Title == state.Url) {
    state.Title.clear();
  }
  return state;
}

std::string TBrowserTab::Capture(int maxHeight, int jpegQuality) {
  if (viewport_.Height == 0) {
    // The whole page: the viewport is made as tall as the content (up to the cap), so that
    // picture points stay viewport points for clicks and lookups. The content is measured at the
    // view height, not at the height the last picture left: a short page after a tall one (or a
    // page sized by the viewport) gives a short picture.
    const int viewHeight =
        std::max(1, static_cast<int>(std::lround(viewport_.ViewHeight / viewport_.Zoom)));
    if (appliedHeight_ != viewHeight) {
      ApplyMetrics(viewHeight);
    }
    TJson metrics = Call("Page.getLayoutMetrics");
    const TJson& size =
        metrics.contains("cssContentSize") ? metrics["cssContentSize"] : metrics["contentSize"];
    const int cap = std::max(1, static_cast<int>(maxHeight / viewport_.Zoom));
    const int cssHeight =
        std::clamp(static_cast<int>(std::ceil(size.value("height", 768.0))), 1, cap);
    if (cssHeight != appliedHeight_) {
      ApplyMetrics(cssHeight);
      WaitForPaint();
    }
  }
  // Chromium's fast PNG: a little larger, and much quicker to make and to decode.
  TJson params = {{"format", "png"}, {"optimizeForSpeed", true}};
  if (jpegQuality > 0) {
    params = {{"format", "jpeg"}, {"quality", jpegQuality}, {"optimizeForSpeed", true}};
  }
  TJson shot = Call("Page.captureScreenshot", params, std::chrono::seconds(60));
  return DecodeBase64(shot.value("data", ""));
}

} // namespace orvani::render
