// The distributor double, on cpp-httplib.
#include "support/distributordouble.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace orvani::test {

std::string TRecordedRequest::Header(const std::string& lowerName) const {
  auto found = Headers.find(lowerName);
  return found == Headers.end() ? std::string() : found->second;
}

struct TDistributorDouble::Impl {
  httplib::Server server;
  std::thread listener;
  int port = 0;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<TRecordedRequest> requests;
  int startStatus = 202;
  std::string startBody = AnswerXml("127.0.0.1:9", "session-token");
  TAnswerMode startMode = TAnswerMode::Answer;
  int pingStatus = 204;
  int endStatus = 200;
  TAnswerMode endMode = TAnswerMode::Answer;
  bool holding = false;
  bool closing = false;

  void Record(const httplib::Request& req) {
    TRecordedRequest recorded;
    recorded.Method = req.method;
    recorded.Path = req.path;
    recorded.Body = req.body;
    for (const auto& [name, value] : req.headers) {
      std::string lower = name;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      recorded.Headers[lower] = value;
    }
    std::lock_guard<std::mutex> lock(mutex);
    requests.push_back(std::move(recorded));
    changed.notify_all();
  }

  // Announces a body and ends the connection before sending it.
  static void Drop(httplib::Response& res) {
    res.set_content_provider(1000, "text/plain",
                             [](size_t, size_t, httplib::DataSink&) { return false; });
  }

  void Start(const httplib::Request& req, httplib::Response& res) {
    Record(req);
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return !holding || closing; });
    res.status = startStatus;
    if (startMode == TAnswerMode::Drop) {
      Drop(res);
      return;
    }
    if (!startBody.empty()) {
      res.set_content(startBody, "text/xml");
    }
  }
};

TDistributorDouble::TDistributorDouble() : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.server.Put(".*", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Start(req, res);
  });
  // cpp-httplib routes HEAD to the GET handlers.
  impl.server.Get(".*", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Record(req);
    std::lock_guard<std::mutex> lock(impl.mutex);
    res.status = req.method == "HEAD" ? impl.pingStatus : 405;
  });
  impl.server.Delete(".*", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Record(req);
    std::lock_guard<std::mutex> lock(impl.mutex);
    res.status = impl.endStatus;
    if (impl.endMode == TAnswerMode::Drop) {
      Impl::Drop(res);
    }
  });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  impl.listener = std::thread([&impl] { impl.server.listen_after_bind(); });
  // Server::stop does nothing before the loop runs, so the destructor could not end it.
  while (!impl.server.is_running()) {
    std::this_thread::yield();
  }
}

TDistributorDouble::~TDistributorDouble() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->closing = true;
    impl_->changed.notify_all();
  }
  impl_->server.stop();
  impl_->listener.join();
}

std::string TDistributorDouble::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}

void TDistributorDouble::SetStart(int status, const std::string& body, TAnswerMode mode) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->startStatus = status;
  impl_->startBody = body;
  impl_->startMode = mode;
}

void TDistributorDouble::SetPingStatus(int status) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->pingStatus = status;
}

void TDistributorDouble::SetEnd(int status, TAnswerMode mode) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->endStatus = status;
  impl_->endMode = mode;
}

void TDistributorDouble::HoldStarts() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->holding = true;
}

void TDistributorDouble::ReleaseStarts() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->holding = false;
  impl_->changed.notify_all();
}

std::string TDistributorDouble::AnswerXml(const std::string& wrpUrl, const std::string& token) {
  std::string xml = "<?xml version=\"1.0\"?>\n<session>\n  <wrpUrl>" + wrpUrl + "</wrpUrl>\n";
  if (!token.empty()) {
    xml += "  <token>" + token + "</token>\n";
  }
  return xml + "</session>\n";
}

std::vector<TRecordedRequest> TDistributorDouble::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

int TDistributorDouble::Count(const std::string& method) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<int>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                        [&](const auto& r) { return r.Method == method; }));
}

bool TDistributorDouble::WaitForCount(const std::string& method, int count,
                                      uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::count_if(impl_->requests.begin(), impl_->requests.end(),
                         [&](const auto& r) { return r.Method == method; }) >= count;
  });
}

} // namespace orvani::test
