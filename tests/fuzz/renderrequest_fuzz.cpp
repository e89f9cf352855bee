// Fuzz target of the rendering server's request readers: any form body and any query must read
// without fault; a page request read is inside the limits, an error is one line; and the fields
// of a body, written again the client's way, read back the same. The same input also goes whole,
// as a raw HTTP request (request line, headers, chunked or sized body), through the HTTP layer's
// reader, whose routes then read its body and query: the answer is an HTTP answer or nothing.
#include "protocol/formbody.h"
#include "render/httpservice.h"
#include "render/pageanswerwriter.h"
#include "render/pagerequest.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orvani;
using namespace orvani::render;

namespace {

void ReadRequestFields(const std::string& text);

// Admits everything with a small body limit; the handler reads the body as a page form and the
// query as a click, as the rendering server does.
class TReadingRoutes : public THttpRoutes {
public:
  THttpAdmission Admit(const THttpRequest&) override { return {std::nullopt, 4096, "k"}; }
  THttpResponse Handle(const THttpRequest& request) override {
    ReadRequestFields(request.Body);
    ReadClickQuery(request.Query, TRequestLimits());
    return THttpResponse::Text(200, "read\n");
  }
  THttpResponse Refuse(THttpRefusal, const THttpRequest&) override {
    return THttpResponse::Text(503, "refused\n");
  }
};

// The answer of the HTTP layer to raw bytes, sent on one end of a socket pair.
std::string AnswerOf(const std::string& raw) {
  static TReadingRoutes routes;
  static THttpService service(-1, routes);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    std::abort();
  }
  service.AdoptConnection(ends[0]);
  for (size_t sent = 0; sent < raw.size();) {
    const ssize_t n = ::send(ends[1], raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      break; // closed by the server
    }
    sent += static_cast<size_t>(n);
  }
  ::shutdown(ends[1], SHUT_WR);
  std::string answer;
  char buffer[4096];
  pollfd p{ends[1], POLLIN, 0};
  // A whole request is answered within milliseconds; an unfinished one is never answered (the
  // layer waits for the rest until its idle time-out, half-closed or not), so the wait is short.
  while (::poll(&p, 1, 50) > 0) {
    const ssize_t n = ::recv(ends[1], buffer, sizeof buffer, 0);
    if (n <= 0) {
      break;
    }
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(ends[1]);
  return answer;
}

void ReadRequestFields(const std::string& text) {
  const TRequestLimits limits;
  const TFormFields fields = ParseFormBody(text);
  if (ParseFormBody(BuildFormBody(fields)) != fields) {
    std::abort();
  }
  const auto page = ReadPageRequest(fields, limits);
  if (page.Value) {
    const TPageRequest& r = *page.Value;
    if (r.Url.empty() || r.Width < 1 || r.Width > limits.MaxWidth || r.Height < 0 ||
        r.Height > limits.MaxHeight || r.ViewHeight < 1 || r.ViewHeight > limits.MaxHeight ||
        !(r.Zoom >= 0.25 && r.Zoom <= 5) || r.Text.size() > limits.MaxTextBytes) {
      std::abort();
    }
    CheckPageUrl(r.Url);
  } else if (page.Error.empty() ||
             WriteErrorAnswer(page.Error).find('\n') + 1 != WriteErrorAnswer(page.Error).size()) {
    std::abort();
  }
  const auto click = ReadClickQuery(text, limits);
  if (click.Value && (click.Value->X1 > limits.MaxWidth || click.Value->Y2 > limits.MaxHeight ||
                      click.Value->X1 < 0 || click.Value->Y2 < 0)) {
    std::abort();
  }
  ReadPointQuery(text, limits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadRequestFields(text);
  const std::string answer = AnswerOf(text);
  if (!answer.empty() && !answer.starts_with("HTTP/1.")) {
    std::abort();
  }
  return 0;
}
