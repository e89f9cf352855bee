#include "render/browsertab.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "render/base64.h"
#include "render/chromiumprocess.h"
#include "render/pageclipboard.h"

namespace orvani::render {

namespace {

constexpr auto kNavigationStartGrace = std::chrono::milliseconds(250);
constexpr auto kPaintBound = std::chrono::seconds(3);
// Downloads a page starts this long after the client's input count as asked for by the client,
// as long as a browser's user activation lasts.
constexpr auto kUserActivation = std::chrono::seconds(5);

// Run in every document before its own scripts: a client has one tab, so links and scripts that
// would open another window open their page in this one.
constexpr const char* kOneWindowScript = R"(
  addEventListener('click', e => {
    const a = e.target && e.target.closest && e.target.closest('a[target], area[target]');
    if (a) a.target = '_self';
  }, true);
  addEventListener('submit', e => { if (e.target && e.target.target) e.target.target = '_self'; },
                   true);
  window.open = function(url) { if (url) location.href = url; return window; };
)";

struct TKeyCode {
  const char* Key;
  int Code;
  const char* Text; // what the key types, "" for none
};

constexpr TKeyCode kKeys[] = {{"Enter", 13, "\r"},   {"Backspace", 8, ""},  {"ArrowUp", 38, ""},
                              {"ArrowDown", 40, ""}, {"ArrowLeft", 37, ""}, {"ArrowRight", 39, ""}};

// The UTF-8 sequences of text, one per character (a broken byte stands for itself).
std::vector<std::string> Characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    n = std::min(n, utf8.size() - i);
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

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
  Call("Network.enable", {{"maxTotalBufferSize", 1 << 20}, {"maxResourceBufferSize", 1 << 18}});
  downloads_->TabOpened(targetId_, contextId_);
  devTools.Call("Browser.setDownloadBehavior", {{"behavior", "allowAndName"},
                                                {"browserContextId", contextId_},
                                                {"downloadPath", browser_->DownloadDrawer()},
                                                {"eventsEnabled", true}});
  downloadMark_ = downloads_->LastSequence();
}

TBrowserTab::~TBrowserTab() {
  TDevToolsConnection& devTools = browser_->DevTools();
  devTools.StopListening(sessionId_);
  downloads_->TabClosed(targetId_);
  if (!browser_->Alive()) {
    return;
  }
  try {
    devTools.Call("Target.closeTarget", {{"targetId", targetId_}}, "", std::chrono::seconds(5));
    devTools.Call("Target.disposeBrowserContext", {{"browserContextId", contextId_}}, "",
                  std::chrono::seconds(5));
  } catch (const TDevToolsError&) {
    // The browser is going or gone; its context goes with it.
  }
}

TJson TBrowserTab::Call(const std::string& method, const TJson& params,
                        std::chrono::milliseconds timeout) {
  return browser_->DevTools().Call(method, params, sessionId_, timeout);
}

TJson TBrowserTab::Evaluate(const std::string& expression, bool awaitPromise) {
  TJson result = Call(
      "Runtime.evaluate",
      {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", awaitPromise}},
      awaitPromise ? std::chrono::milliseconds(kPaintBound) : std::chrono::milliseconds(10000));
  if (result.contains("exceptionDetails")) {
    return TJson();
  }
  return result["result"].value("value", TJson());
}

void TBrowserTab::Event(const std::string& method, const TJson& params) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (method == "Page.frameStartedLoading" && params.value("frameId", "") == targetId_) {
    ++startedLoading_;
  } else if (method == "Page.frameStoppedLoading" && params.value("frameId", "") == targetId_) {
    ++stoppedLoading_;
  } else if (method == "Page.javascriptDialogOpening") {
    // Nobody is there to answer a dialog, and it would hold the page: alerts and confirmations
    // are accepted, prompts get their default text. Sent without waiting (this is the reader).
    browser_->DevTools().Send("Page.handleJavaScriptDialog",
                              {{"accept", true}, {"promptText", params.value("defaultPrompt", "")}},
                              sessionId_);
    return;
  } else if (method == "Inspector.targetCrashed") {
    crashed_ = true;
    crashedAt_ = std::chrono::steady_clock::now();
    browser_->DevTools().EndSession(sessionId_);
  } else if (method == "Page.loadEventFired") {
    ++loadEvents_;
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
  const int cssWidth = std::max(1, static_cast<int>(std::lround(viewport.Width / viewport.Zoom)));
  int cssHeight = viewport.Height > 0
                      ? std::max(1, static_cast<int>(std::lround(viewport.Height / viewport.Zoom)))
                      : (appliedHeight_ > 0 ? appliedHeight_ : 768);
  if (viewportSet_ && viewport == viewport_ && cssHeight == appliedHeight_) {
    return;
  }
  Call("Emulation.setDeviceMetricsOverride", {{"width", cssWidth},
                                              {"height", cssHeight},
                                              {"deviceScaleFactor", viewport.Zoom},
                                              {"mobile", false}});
  viewport_ = viewport;
  viewportSet_ = true;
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
  Call("Network.setExtraHTTPHeaders", {{"headers", headers}});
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
  actionStarted_ = startedLoading_;
  actionStopped_ = stoppedLoading_;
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
    while (!stopped && browser_->Alive() && std::chrono::steady_clock::now() < deadline) {
      stopped = changed_.wait_until(
          lock,
          std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)),
          [&] { return stoppedLoading_ > actionStopped_ && stoppedLoading_ >= startedLoading_; });
    }
  }
  if (!browser_->Alive()) {
    throw TDevToolsError("The browser has ended", true);
  }
  if (!stopped) {
    Call("Page.stopLoading");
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
  const auto deadline = std::chrono::steady_clock::now() + loadTimeout_;
  // The client asked for this address: a download it turns out to be is asked for, and so is
  // nothing the page starts once it has come.
  downloads_->AskedUntil(targetId_, deadline);
  TJson result;
  try {
    result = Call("Page.navigate", {{"url", url}}, loadTimeout_);
  } catch (const TDevToolsError& e) {
    downloads_->AskedUntil(targetId_, {});
    if (e.BrowserGone) {
      throw;
    }
    try {
      Call("Page.stopLoading", TJson::object(), std::chrono::seconds(5));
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
  WaitForPaint();
}

void TBrowserTab::SettleAfterInput() {
  const auto graceEnd = std::chrono::steady_clock::now() + kNavigationStartGrace;
  bool started = false;
  while (!started && std::chrono::steady_clock::now() < graceEnd && !NewDownload()) {
    std::unique_lock<std::mutex> lock(mutex_);
    started = changed_.wait_for(lock, std::chrono::milliseconds(25),
                                [&] { return startedLoading_ > actionStarted_; });
  }
  if (started) {
    WaitForLoad(std::chrono::steady_clock::now() + loadTimeout_);
  }
  WaitForPaint();
}

void TBrowserTab::Back() {
  TJson history = Call("Page.getNavigationHistory");
  const int index = history.value("currentIndex", 0);
  if (index > 0 && history["entries"].size() > static_cast<size_t>(index)) {
    BeginAction();
    Call("Page.navigateToHistoryEntry", {{"entryId", history["entries"][index - 1]["id"]}});
    SettleAfterInput();
  }
}

void TBrowserTab::Forward() {
  TJson history = Call("Page.getNavigationHistory");
  const int index = history.value("currentIndex", 0);
  if (history["entries"].size() > static_cast<size_t>(index + 1)) {
    BeginAction();
    Call("Page.navigateToHistoryEntry", {{"entryId", history["entries"][index + 1]["id"]}});
    SettleAfterInput();
  }
}

void TBrowserTab::Reload() {
  BeginAction();
  Call("Page.reload", {{"ignoreCache", true}});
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
  const TKeyCode* code = nullptr;
  for (const TKeyCode& k : kKeys) {
    if (key == k.Key) {
      code = &k;
    }
  }
  if (code == nullptr) {
    return;
  }
  BeginInput();
  TJson down = {{"type", *code->Text ? "keyDown" : "rawKeyDown"},
                {"key", code->Key},
                {"code", code->Key},
                {"windowsVirtualKeyCode", code->Code},
                {"nativeVirtualKeyCode", code->Code}};
  if (*code->Text) {
    down["text"] = code->Text;
    down["unmodifiedText"] = code->Text;
  }
  Call("Input.dispatchKeyEvent", down);
  Call("Input.dispatchKeyEvent", {{"type", "keyUp"},
                                  {"key", code->Key},
                                  {"code", code->Key},
                                  {"windowsVirtualKeyCode", code->Code},
                                  {"nativeVirtualKeyCode", code->Code}});
  SettleAfterInput();
}

void TBrowserTab::TypeText(const std::string& utf8) {
  BeginInput();
  for (const std::string& ch : Characters(utf8)) {
    if (ch == "\n" || ch == "\r") {
      Call("Input.dispatchKeyEvent",
           {{"type", "keyDown"}, {"key", "Enter"}, {"text", "\r"}, {"windowsVirtualKeyCode", 13}});
      Call("Input.dispatchKeyEvent",
           {{"type", "keyUp"}, {"key", "Enter"}, {"windowsVirtualKeyCode", 13}});
      continue;
    }
    Call("Input.dispatchKeyEvent",
         {{"type", "keyDown"}, {"key", ch}, {"text", ch}, {"unmodifiedText", ch}});
    Call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", ch}});
  }
  SettleAfterInput();
}

std::optional<TLinkAt> TBrowserTab::LinkAt(int x, int y) {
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
  TJson history = Call("Page.getNavigationHistory");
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

std::string TBrowserTab::Capture(int maxHeight) {
  if (viewport_.Height == 0) {
    // The whole page: the viewport is made as tall as the content (up to the cap), so that
    // picture points stay viewport points for clicks and lookups.
    TJson metrics = Call("Page.getLayoutMetrics");
    const TJson& size =
        metrics.contains("cssContentSize") ? metrics["cssContentSize"] : metrics["contentSize"];
    const int cap = std::max(1, static_cast<int>(maxHeight / viewport_.Zoom));
    const int cssHeight =
        std::clamp(static_cast<int>(std::ceil(size.value("height", 768.0))), 1, cap);
    if (cssHeight != appliedHeight_) {
      const int cssWidth =
          std::max(1, static_cast<int>(std::lround(viewport_.Width / viewport_.Zoom)));
      Call("Emulation.setDeviceMetricsOverride", {{"width", cssWidth},
                                                  {"height", cssHeight},
                                                  {"deviceScaleFactor", viewport_.Zoom},
                                                  {"mobile", false}});
      appliedHeight_ = cssHeight;
      WaitForPaint();
    }
  }
  // Chromium's fast PNG: a little larger, and much quicker to make and to decode.
  TJson shot = Call("Page.captureScreenshot", {{"format", "png"}, {"optimizeForSpeed", true}},
                    std::chrono::seconds(60));
  return DecodeBase64(shot.value("data", ""));
}

} // namespace orvani::render
