/*
 * Answers page, picture, position and clipboard requests from a configuration that a test can
 * change while the server runs. Each request goes to Handle, which copies the configuration under
 * mutex_ and works from that copy, so a later Configure does not alter an answer half made. A form
 * post stores its URL and format; the page built from them links to a numbered map and picture,
 * and the GETs that follow are served by path. mutex_ guards the configuration, the last page and
 * the picture cache, while the counters are atomic.
 */
#include "support/wrpserverdouble.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "protocol/formbody.h"
#include "protocol/textutil.h"
#include "protocol/wrpwire.h"

namespace orvani::test {

namespace {

// The name is the extension at the end of a picture path. An unknown or empty name gives nullopt,
// which Handle turns into a 404.
std::optional<TPictureFormat> FormatOfName(const std::string& name) {
  if (name == wire::kPng) {
    return TPictureFormat::Png;
  }
  if (name == wire::kGif) {
    return TPictureFormat::Gif;
  }
  if (name == wire::kJpeg) {
    return TPictureFormat::Jpeg;
  }
  if (name == wire::kIlbm) {
    return TPictureFormat::Ilbm;
  }
  return std::nullopt;
}

std::string ContentTypeOf(TPictureFormat format) {
  switch (format) {
  case TPictureFormat::Png:
    return "image/png";
  case TPictureFormat::Gif:
    return "image/gif";
  case TPictureFormat::Jpeg:
    return "image/jpeg";
  case TPictureFormat::Ilbm:
    return "image/x-ilbm";
  }
  return "application/octet-stream";
}

// "10,20" -> (10, 20); anything else (0, 0).
std::pair<long, long> TwoNumbers(const std::string& query) {
  size_t comma = query.find(',');
  if (comma == std::string::npos) {
    return {0, 0};
  }
  // strtol stops at the comma, so the first call can take the whole query. A part without digits
  // counts as 0 by itself: "10,x" gives (10, 0).
  return {std::strtol(query.c_str(), nullptr, 10),
          std::strtol(query.c_str() + comma + 1, nullptr, 10)};
}

TScriptedAnswer Reply(int status, std::string reason, const std::string& contentType,
                      std::string body) {
  TScriptedAnswer answer = TScriptedAnswer::WithStatus(status, std::move(reason), std::move(body));
  answer.Headers.emplace_back("Content-Type", contentType);
  return answer;
}

} // namespace

std::vector<std::pair<std::string, std::string>> FormFieldsOf(const TRecordedRequest& request) {
  std::vector<std::pair<std::string, std::string>> fields;
  // The fields are moved out of the temporary list the parser returns; a repeated name stays in
  // the result as often as it was sent.
  for (TFormField& field : ParseFormBody(request.Body)) {
    fields.emplace_back(std::move(field.Name), std::move(field.Value));
  }
  return fields;
}

TWrpServerDouble::TWrpServerDouble() {
  server_.SetHandler([this](const TRecordedRequest& request) { return Handle(request); });
}

// The server has to stop while the members Handle uses still exist: server_ is declared first, so
// it would otherwise be destroyed last, after mutex_ and config_.
TWrpServerDouble::~TWrpServerDouble() {
  server_.Stop();
}

std::string TWrpServerDouble::BaseUrl() const {
  return server_.Url("");
}

// change runs with mutex_ held, so it must not call Configure, ReleaseStalls or PictureBytes,
// which lock the same non-recursive mutex.
void TWrpServerDouble::Configure(const std::function<void(TWrpDoubleConfig&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  change(config_);
}

std::vector<TRecordedRequest> TWrpServerDouble::Requests() const {
  return server_.Requests();
}

std::vector<TRecordedRequest> TWrpServerDouble::RequestsTo(const std::string& pathPrefix) const {
  std::vector<TRecordedRequest> found;
  for (auto& r : Requests()) {
    if (r.Path.starts_with(pathPrefix)) {
      found.push_back(r);
    }
  }
  return found;
}

bool TWrpServerDouble::WaitForRequests(size_t count, const std::string& pathPrefix,
                                       std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::vector<TRecordedRequest> all = Requests();
    // The count and all.size() below come from one snapshot. A request that arrives after it
    // already makes the total all.size() + 1, so it is not slept through.
    size_t matching = static_cast<size_t>(std::count_if(
        all.begin(), all.end(), [&](const auto& r) { return r.Path.starts_with(pathPrefix); }));
    if (matching >= count) {
      return true;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return false;
    }
    // Wakes at the next request of any path.
    server_.WaitForRequests(all.size() + 1,
                            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
  }
}

size_t TWrpServerDouble::StalledNow() const {
  return server_.StalledCount();
}

void TWrpServerDouble::ReleaseStalls() {
  {
    // Stalling is switched off before the held requests are let go; in the other order a request
    // arriving in between would be held with nothing left to release it.
    std::lock_guard<std::mutex> lock(mutex_);
    config_.StallPages = false;
    config_.StallPositions = false;
  }
  server_.ReleaseStalls();
}

// Makes each picture once per format and size and then serves the same bytes again; the key ends
// in the size, such as ":64x48". It locks mutex_ itself, so no caller may hold it. The size is the
// one configured now, not the one in Handle's copy.
std::string TWrpServerDouble::PictureBytes(TPictureFormat format) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string key = PictureFormatExtension(format) + ":" + std::to_string(config_.PictureWidth) +
                    "x" + std::to_string(config_.PictureHeight);
  auto it = pictures_.find(key);
  if (it == pictures_.end()) {
    it = pictures_.emplace(key, MakePicture(format, config_.PictureWidth, config_.PictureHeight))
             .first;
  }
  return it->second;
}

TScriptedAnswer TWrpServerDouble::Handle(const TRecordedRequest& request) {
  TWrpDoubleConfig config;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    config = config_;
  }

  // The token comes before all routing, so even "/moved" answers 401 without it.
  if (!config.Token.empty() && request.Header("Bearer") != config.Token) {
    return Reply(401, "Unauthorized", "text/plain", "Unauthorized");
  }
  if (request.Path == "/moved") {
    TScriptedAnswer moved = Reply(302, "Found", "text/plain", "moved");
    moved.Headers.emplace_back("Location", wire::kClipPath);
    return moved;
  }
  // A page request is a form post to "/" or a click on a map; just these two are delayed and
  // counted.
  const bool pageRequest = (request.Method == "POST" && request.Path == "/") ||
                           (request.Method == "GET" && request.Path.starts_with(wire::kMapPrefix));
  if (pageRequest) {
    const size_t now = ++pagesInFlight_;
    // Raises the maximum without a lock. A failed exchange reloads most, so the loop ends once the
    // value is stored or another thread has stored one at least as high. Two overlapping posts get
    // 1 and 2, and the maximum ends at 2.
    for (size_t most = mostPagesInFlight_.load();
         now > most && !mostPagesInFlight_.compare_exchange_weak(most, now);) {
    }
    // Sleeps without mutex_, so that page requests can overlap. The count covers this delay alone,
    // not the making of the page or a stall.
    std::this_thread::sleep_for(config.PageDelay);
    --pagesInFlight_;
  }
  if (request.Method == "POST" && request.Path == "/") {
    std::string url;
    // A post without a format field gets the fallback, not the format of the page before. If a
    // field comes twice, the last value counts.
    std::string format = wire::kFallbackFormat;
    for (const auto& [name, value] : FormFieldsOf(request)) {
      if (name == wire::kUrlField) {
        url = value;
      } else if (name == wire::kFormatField) {
        format = value;
      }
    }
    // The lock spans both the stored values and PageAnswer, which reads lastFormat_, so the
    // picture link carries the format of this very post.
    std::lock_guard<std::mutex> lock(mutex_);
    lastFormat_ = format;
    lastUrl_ = url;
    return PageAnswer(url, config);
  }
  if (request.Method != "GET") {
    return Reply(405, "Method Not Allowed", "text/plain", "");
  }
  // A click makes a new page for the last posted URL; the map number and the click position in the
  // request are not looked at.
  if (request.Path.starts_with(wire::kMapPrefix)) {
    std::lock_guard<std::mutex> lock(mutex_);
    return PageAnswer(lastUrl_, config);
  }
  if (request.Path.starts_with(wire::kPicturePrefix)) {
    // The counter goes up with every picture GET that gets here, script or not. A script
    // configured after three such GETs therefore starts at its fourth entry.
    if (const size_t n = scriptedPictures_++; n < config.PictureScript.size()) {
      return config.PictureScript[n];
    }
    if (config.PictureStatus != 200) {
      return Reply(config.PictureStatus, config.PictureReason, "text/plain", "no such picture");
    }
    // The extension alone picks the format: "/img/3.gif" is served as GIF whatever its number. A
    // path without a dot ends in the 404 below.
    size_t dot = request.Path.rfind('.');
    auto format = FormatOfName(dot == std::string::npos ? "" : request.Path.substr(dot + 1));
    if (!format) {
      return Reply(404, "Not Found", "text/plain", "unknown picture");
    }
    // The content type follows the extension even when PictureBody replaces the bytes. No lock is
    // held here because PictureBytes takes it.
    TScriptedAnswer picture =
        Reply(200, "OK", ContentTypeOf(*format),
              config.PictureBody ? *config.PictureBody : PictureBytes(*format));
    if (config.DropPicture) {
      picture.DropAfterBodyBytes = picture.Body.size() / 2;
    }
    return picture;
  }
  if (request.Path.starts_with(wire::kPosPrefix) ||
      (request.Path == "/" && !request.Query.empty())) {
    std::string body;
    // An answer for the exact query wins over the general one, and the made-up one comes last. For
    // "10,20" that is a link ending in /10/20 and, on the second line, "10,20,20,30".
    if (auto it = config.PosAnswerFor.find(request.Query); it != config.PosAnswerFor.end()) {
      body = it->second;
    } else if (config.PosAnswer) {
      body = *config.PosAnswer;
    } else {
      auto [x, y] = TwoNumbers(request.Query);
      body = "https://link.example/" + std::to_string(x) + "/" + std::to_string(y) + "\n" +
             std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + 10) + "," +
             std::to_string(y + 10);
    }
    TScriptedAnswer lookup = Reply(200, "OK", "text/plain", body);
    lookup.StallBeforeAnswer = config.StallPositions;
    return lookup;
  }
  if (request.Path == wire::kClipPath) {
    return Reply(200, "OK", "text/plain",
                 request.Query == wire::kCopyQuery ? config.CopyAnswer : config.ClipAnswer);
  }
  return Reply(404, "Not Found", "text/plain", "not found");
}

// Called with mutex_ held.
TScriptedAnswer TWrpServerDouble::PageAnswer(const std::string& url,
                                             const TWrpDoubleConfig& config) {
  TScriptedAnswer page;
  if (config.PageBody) {
    page = Reply(config.PageStatus, config.PageReason, "text/html", *config.PageBody);
  } else {
    // Just generated pages take a number, so error bodies from PageBody leave no gap. The number
    // goes into both the map and the picture link: page 3 as GIF shows a picture named 3.gif.
    const int n = ++pageCount_;
    const std::string shownUrl = config.PageUrl.empty() ? url : config.PageUrl;
    std::string html = "<HTML><HEAD><TITLE>WRP " + config.PageTitle + "</TITLE></HEAD><BODY>\n";
    html += "<FORM ACTION=\"/\" METHOD=\"POST\"><INPUT TYPE=\"TEXT\" NAME=\"url\" VALUE=\"" +
            EscapeHtml(shownUrl) + "\" SIZE=\"40\"><INPUT TYPE=\"SUBMIT\" VALUE=\"Go\"></FORM>\n";
    html += "<A HREF=\"" + std::string(wire::kMapPrefix) + std::to_string(n) + wire::kMapSuffix +
            "\"><IMG SRC=\"" + wire::kPicturePrefix + std::to_string(n) + "." + lastFormat_ +
            "\" ALT=\"page\" ISMAP></A><BR>\n";
    if (config.OfferDownload) {
      html += "<A HREF=\"" + EscapeHtml(config.DownloadHref) + "\" NAME=\"" +
              EscapeHtml(config.DownloadMime) + "\">Download</A><BR>\n";
    }
    html += "<A HREF=\"https://github.com/tenox7/wrp/\">" + config.WrpVersion + "</A> ";
    html += "<A HREF=\"/\">" + config.ServerVersion + "</A>\n</BODY></HTML>\n";
    page = Reply(config.PageStatus, config.PageReason, "text/html", html);
  }
  // Set for both kinds of page, so replaced bodies are held back as well.
  page.StallBeforeAnswer = config.StallPages;
  return page;
}

} // namespace orvani::test
