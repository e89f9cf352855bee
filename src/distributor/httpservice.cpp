// The HTTP server seam on the bounded HTTP layer.
#include "distributor/httpservice.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "render/httpservice.h"

namespace orvani::distributor {

namespace {

// Serves exact path and method pairs through the rendering server's HTTP layer. Admit judges a
// request by its head, answering 404 or 405 or letting the body in up to the limit; Handle then
// copies the request into the plain type, runs the handler and wraps its reply. Refuse words the
// answers for requests the lower layer turns down itself. The calls go Route, Bind, Start, Stop,
// and the listening socket belongs to this object from Bind until Start hands it on.
std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

render::THttpResponse Plain(int status, std::string body) {
  return render::THttpResponse::Text(status, std::move(body));
}

} // namespace

std::string THttpRequest::Header(const std::string& name) const {
  // Handle stores names in lower case, so "Content-Type" must be looked up as "content-type".
  auto it = Headers.find(Lower(name));
  return it == Headers.end() ? std::string() : it->second;
}

struct THttpService::Impl : render::THttpRoutes {
  THttpLimits Limits;
  std::map<std::string, std::map<std::string, THttpHandler>> Routes; // path -> method -> handler
  std::string Address;
  int Port = 0;
  int ListenFd = -1;
  std::unique_ptr<render::THttpService> Http;

  render::THttpAdmission Admit(const render::THttpRequest& head) override {
    auto path = Routes.find(head.Path);
    if (path == Routes.end()) {
      return {Plain(404, "Unknown path\n")};
    }
    if (!path->second.contains(head.Method)) {
      render::THttpResponse refused = Plain(405, "Method not allowed\n");
      std::string allow;
      // The map keeps methods sorted: a path with POST and GET routes answers "GET, POST".
      for (const auto& [method, handler] : path->second) {
        allow += (allow.empty() ? "" : ", ") + method;
      }
      refused.Headers.emplace_back("Allow", allow);
      return {refused};
    }
    return {std::nullopt, Limits.MaxBodyBytes, ""};
  }

  render::THttpResponse Handle(const render::THttpRequest& req) override {
    THttpRequest request;
    request.Method = req.Method;
    request.Path = req.Path;
    request.Body = req.Body;
    request.RemoteAddr = req.RemoteAddress;
    for (const auto& [name, value] : req.Headers) {
      request.Headers.emplace(Lower(name), value);
    }
    // Relies on Admit having let this path and method through; at() throws for a pair without a
    // route.
    const THttpReply reply = Routes.at(req.Path).at(req.Method)(request);
    render::THttpResponse answer = Plain(reply.Status, reply.Body);
    answer.ContentType = reply.ContentType;
    return answer;
  }

  render::THttpResponse Refuse(render::THttpRefusal why, const render::THttpRequest&) override {
    switch (why) {
    case render::THttpRefusal::BodyTooLarge:
      return Plain(413, "Request too large\n");
    case render::THttpRefusal::Busy: {
      render::THttpResponse busy = Plain(503, "The server is busy; please try again\n");
      busy.Headers.emplace_back("Retry-After", "1");
      return busy;
    }
    case render::THttpRefusal::Stopping:
      // Leaves the switch for the final return, which also gives every path through the function
      // an answer.
      break;
    }
    return Plain(503, "The server is stopping\n");
  }
};

THttpService::THttpService(THttpLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->Limits = limits;
}

THttpService::~THttpService() {
  // Stops first, so that the workers are joined before the routes and handlers they use are
  // destroyed.
  Stop();
  // Start sets this to -1, so there is a socket to close here only when Bind was not followed by a
  // completed Start.
  if (impl_->ListenFd >= 0) {
    ::close(impl_->ListenFd);
  }
}

void THttpService::Route(const std::string& method, const std::string& path, THttpHandler handler) {
  // A second handler for the same path and method replaces the first. The map has no lock, hence
  // no changes once requests are served.
  impl_->Routes[path][method] = std::move(handler);
}

int THttpService::Bind(const std::string& address, int port) {
  impl_->ListenFd = render::ListenOn(address, port);
  impl_->Address = address;
  // Asks the socket for its port, since with port 0 the system picks one.
  impl_->Port = render::BoundPort(impl_->ListenFd);
  return impl_->Port;
}

std::string THttpService::BaseUrl() const {
  const std::string& a = impl_->Address;
  const std::string host = a.find(':') != std::string::npos ? "[" + a + "]" : a;
  return "http://" + host + ":" + std::to_string(impl_->Port);
}

void THttpService::Start() {
  render::THttpLimits limits;
  limits.MaxConnections = impl_->Limits.MaxConnections;
  limits.MaxConnectionsPerAddress = impl_->Limits.MaxConnectionsPerAddress;
  limits.IdleSeconds = impl_->Limits.ReadTimeoutSeconds;
  limits.RequestSeconds = impl_->Limits.ReadTimeoutSeconds;
  limits.Workers = impl_->Limits.Threads;
  limits.Methods = {"GET", "HEAD", "PUT", "POST", "DELETE"};
  impl_->Http = std::make_unique<render::THttpService>(impl_->ListenFd, *impl_, limits);
  impl_->ListenFd = -1; // the service closes it
}

void THttpService::Stop() {
  // Http is null before Start and after a first Stop, so a repeated call, such as the
  // destructor's, does nothing.
  if (impl_->Http) {
    impl_->Http->Stop();
    impl_->Http->JoinWorkers();
    impl_->Http.reset();
  }
}

} // namespace orvani::distributor
