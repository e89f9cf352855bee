// The HTTP server seam on cpp-httplib.
#include "distributor/httpservice.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace orvani::distributor {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

} // namespace

std::string THttpRequest::Header(const std::string& name) const {
  auto it = Headers.find(Lower(name));
  return it == Headers.end() ? std::string() : it->second;
}

struct THttpService::Impl {
  httplib::Server Http;
  std::map<std::string, std::map<std::string, THttpHandler>> Routes; // path -> method -> handler
  std::string Address;
  int Port = 0;

  void Dispatch(const httplib::Request& req, httplib::Response& res) {
    THttpReply reply;
    auto path = Routes.find(req.path);
    if (path == Routes.end()) {
      reply = {404, "Unknown path\n"};
    } else if (auto method = path->second.find(req.method); method == path->second.end()) {
      reply = {405, "Method not allowed\n"};
    } else {
      THttpRequest request;
      request.Method = req.method;
      request.Path = req.path;
      request.Body = req.body;
      request.RemoteAddr = req.remote_addr;
      for (const auto& [name, value] : req.headers) {
        request.Headers.emplace(Lower(name), value);
      }
      reply = method->second(request);
    }
    res.status = reply.Status;
    res.set_content(reply.Body, reply.ContentType.c_str());
  }
};

THttpService::THttpService(THttpLimits limits) : impl_(std::make_unique<Impl>()) {
  httplib::Server& http = impl_->Http;
  const int threads = limits.Threads;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  http.set_payload_max_length(limits.MaxBodyBytes);
  http.set_read_timeout(limits.ReadTimeoutSeconds);
  http.set_write_timeout(limits.WriteTimeoutSeconds);
  http.set_keep_alive_max_count(static_cast<size_t>(limits.RequestsPerConnection));
  http.set_keep_alive_timeout(5);
  auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->Dispatch(req, res);
  };
  // httplib hands HEAD to the GET handlers and drops the body of the answer itself.
  http.Get(".*", dispatch);
  http.Put(".*", dispatch);
  http.Post(".*", dispatch);
  http.Delete(".*", dispatch);
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      res.set_content(res.status == 413 ? "Request too large\n" : "Bad request\n", "text/plain");
    }
  });
}

THttpService::~THttpService() {
  Stop();
}

void THttpService::Route(const std::string& method, const std::string& path, THttpHandler handler) {
  impl_->Routes[path][method] = std::move(handler);
}

int THttpService::Bind(const std::string& address, int port) {
  impl_->Address = address;
  impl_->Port = port == 0 ? impl_->Http.bind_to_any_port(address)
                          : (impl_->Http.bind_to_port(address, port) ? port : -1);
  if (impl_->Port <= 0) {
    throw std::runtime_error("Cannot listen on " + address + " port " + std::to_string(port) +
                             ": " + std::strerror(errno));
  }
  return impl_->Port;
}

std::string THttpService::BaseUrl() const {
  const std::string& a = impl_->Address;
  const std::string host = a.find(':') != std::string::npos ? "[" + a + "]" : a;
  return "http://" + host + ":" + std::to_string(impl_->Port);
}

void THttpService::Start() {
  thread_ = std::thread([this] { impl_->Http.listen_after_bind(); });
}

void THttpService::Stop() {
  impl_->Http.stop();
  if (thread_.joinable()) {
    thread_.join();
  }
}

} // namespace orvani::distributor
