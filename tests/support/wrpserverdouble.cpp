#include "support/wrpserverdouble.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace orvani::test {

namespace {

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// Percent-decoding of a form part; "+" stays "+" (the client never sends it for a blank).
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string HtmlAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      out.push_back(c);
    }
  }
  return out;
}

std::optional<TPictureFormat> FormatOfName(const std::string& name) {
  if (name == "png") {
    return TPictureFormat::Png;
  }
  if (name == "gif") {
    return TPictureFormat::Gif;
  }
  if (name == "jpg") {
    return TPictureFormat::Jpeg;
  }
  if (name == "iff") {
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
  return {std::strtol(query.c_str(), nullptr, 10),
          std::strtol(query.c_str() + comma + 1, nullptr, 10)};
}

} // namespace

bool TRecordedRequest::HasHeader(const std::string& name) const { return HeaderCount(name) > 0; }

std::string TRecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : Headers) {
    if (SameName(key, name)) {
      return value;
    }
  }
  return {};
}

size_t TRecordedRequest::HeaderCount(const std::string& name) const {
  return static_cast<size_t>(std::count_if(Headers.begin(), Headers.end(), [&](const auto& h) {
    return SameName(h.first, name);
  }));
}

std::vector<std::pair<std::string, std::string>> TRecordedRequest::FormFields() const {
  std::vector<std::pair<std::string, std::string>> fields;
  size_t start = 0;
  while (start <= Body.size() && !Body.empty()) {
    size_t end = Body.find('&', start);
    std::string pair = Body.substr(start, end == std::string::npos ? std::string::npos
                                                                    : end - start);
    size_t eq = pair.find('=');
    fields.emplace_back(PercentDecode(pair.substr(0, eq)),
                        eq == std::string::npos ? std::string() : PercentDecode(pair.substr(eq + 1)));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return fields;
}

TWrpServerDouble::TWrpServerDouble() : server_(std::make_unique<httplib::Server>()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    TRecordedRequest request;
    request.Method = req.method;
    request.Target = req.target;
    size_t question = req.target.find('?');
    request.Path = req.target.substr(0, question);
    request.Query = question == std::string::npos ? std::string() : req.target.substr(question + 1);
    request.Body = req.body;
    for (const auto& [key, value] : req.headers) {
      request.Headers.emplace_back(key, value);
    }
    TAnswer answer = Handle(request);
    res.status = answer.Status;
    res.reason = answer.Reason;
    if (!answer.Location.empty()) {
      res.set_header("Location", answer.Location);
    }
    if (answer.Drop) {
      auto body = std::make_shared<std::string>(std::move(answer.Body));
      res.set_content_provider(body->size(), answer.ContentType,
                               [body](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0) {
                                   sink.write(body->data(), body->size() / 2);
                                   return true;
                                 }
                                 return false;  // closes the connection mid-body
                               });
    } else {
      res.set_content(answer.Body, answer.ContentType);
    }
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    throw std::runtime_error("rendering-server double: no port on 127.0.0.1");
  }
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  server_->wait_until_ready();
}

TWrpServerDouble::~TWrpServerDouble() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_->stop();
  listener_.join();
}

std::string TWrpServerDouble::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void TWrpServerDouble::Configure(const std::function<void(TWrpDoubleConfig&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  change(config_);
}

std::vector<TRecordedRequest> TWrpServerDouble::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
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
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(), [&](auto& r) {
             return r.Path.starts_with(pathPrefix);
           })) >= count;
  });
}

size_t TWrpServerDouble::StalledNow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stalled_;
}

void TWrpServerDouble::ReleaseStalls() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.StallPages = false;
    config_.StallPositions = false;
    ++releaseGeneration_;
  }
  changed_.notify_all();
}

std::string TWrpServerDouble::PictureBytes(TPictureFormat format) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string key = PictureFormatExtension(format) + ":" + std::to_string(config_.PictureWidth) +
                    "x" + std::to_string(config_.PictureHeight);
  auto it = pictures_.find(key);
  if (it == pictures_.end()) {
    it = pictures_
             .emplace(key, MakePicture(format, config_.PictureWidth, config_.PictureHeight))
             .first;
  }
  return it->second;
}

void TWrpServerDouble::Stall(bool TWrpDoubleConfig::*flag) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!(config_.*flag) || stopping_) {
    return;
  }
  uint64_t generation = releaseGeneration_;
  ++stalled_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stopping_ || releaseGeneration_ != generation; });
  --stalled_;
  changed_.notify_all();
}

TWrpServerDouble::TAnswer TWrpServerDouble::Handle(const TRecordedRequest& request) {
  TWrpDoubleConfig config;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    config = config_;
  }
  changed_.notify_all();

  if (!config.Token.empty() && request.Header("Bearer") != config.Token) {
    return {401, "Unauthorized", "text/plain", "Unauthorized", false};
  }

  if (request.Path == "/moved") {
    return {302, "Found", "text/plain", "moved", false, "/clip/"};
  }
  if (request.Method == "POST" && request.Path == "/") {
    Stall(&TWrpDoubleConfig::StallPages);
    std::string url;
    std::string format = "gif";
    for (const auto& [name, value] : request.FormFields()) {
      if (name == "url") {
        url = value;
      } else if (name == "t") {
        format = value;
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    lastFormat_ = format;
    lastUrl_ = url;
    return PageAnswer(url, config);
  }
  if (request.Method != "GET") {
    return {405, "Method Not Allowed", "text/plain", "", false};
  }
  if (request.Path.starts_with("/map/")) {
    Stall(&TWrpDoubleConfig::StallPages);
    std::lock_guard<std::mutex> lock(mutex_);
    return PageAnswer(lastUrl_, config);
  }
  if (request.Path.starts_with("/img/")) {
    if (config.PictureStatus != 200) {
      return {config.PictureStatus, config.PictureReason, "text/plain", "no such picture", false};
    }
    size_t dot = request.Path.rfind('.');
    auto format = FormatOfName(dot == std::string::npos ? "" : request.Path.substr(dot + 1));
    if (!format) {
      return {404, "Not Found", "text/plain", "unknown picture", false};
    }
    std::string bytes = config.PictureBody ? *config.PictureBody : PictureBytes(*format);
    return {200, "OK", ContentTypeOf(*format), bytes, config.DropPicture};
  }
  if (request.Path.starts_with("/pos/") || (request.Path == "/" && !request.Query.empty())) {
    Stall(&TWrpDoubleConfig::StallPositions);
    if (config.PosAnswer) {
      return {200, "OK", "text/plain", *config.PosAnswer, false};
    }
    auto [x, y] = TwoNumbers(request.Query);
    std::string body = "https://link.example/" + std::to_string(x) + "/" + std::to_string(y) +
                       "\n" + std::to_string(x) + "," + std::to_string(y) + "," +
                       std::to_string(x + 10) + "," + std::to_string(y + 10);
    return {200, "OK", "text/plain", body, false};
  }
  if (request.Path == "/clip/") {
    return {200, "OK", "text/plain", request.Query == "copy" ? config.CopyAnswer : config.ClipAnswer,
            false};
  }
  return {404, "Not Found", "text/plain", "not found", false};
}

// Called with mutex_ held.
TWrpServerDouble::TAnswer TWrpServerDouble::PageAnswer(const std::string& url,
                                                       const TWrpDoubleConfig& config) {
  if (config.PageBody) {
    return {config.PageStatus, config.PageReason, "text/html", *config.PageBody, false};
  }
  const int n = ++pageCount_;
  const std::string shownUrl = config.PageUrl.empty() ? url : config.PageUrl;
  std::string html = "<HTML><HEAD><TITLE>WRP " + config.PageTitle + "</TITLE></HEAD><BODY>\n";
  html += "<FORM ACTION=\"/\" METHOD=\"POST\"><INPUT TYPE=\"TEXT\" NAME=\"url\" VALUE=\"" +
          HtmlAttribute(shownUrl) + "\" SIZE=\"40\"><INPUT TYPE=\"SUBMIT\" VALUE=\"Go\"></FORM>\n";
  html += "<A HREF=\"/map/" + std::to_string(n) + ".map\"><IMG SRC=\"/img/" + std::to_string(n) +
          "." + lastFormat_ + "\" ALT=\"page\" ISMAP></A><BR>\n";
  if (config.OfferDownload) {
    html += "<A HREF=\"" + HtmlAttribute(config.DownloadHref) + "\" NAME=\"" +
            HtmlAttribute(config.DownloadMime) + "\">Download</A><BR>\n";
  }
  html += "<A HREF=\"https://github.com/tenox7/wrp/\">" + config.WrpVersion + "</A> ";
  html += "<A HREF=\"/\">" + config.ServerVersion + "</A>\n</BODY></HTML>\n";
  return {config.PageStatus, config.PageReason, "text/html", html, false};
}

} // namespace orvani::test
