// The distributor double.
#include "support/distributordouble.h"

#include <algorithm>

#include "support/testcerts.h"

namespace orvani::test {

namespace {

std::string Reason(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 202:
    return "Accepted";
  case 204:
    return "No Content";
  case 400:
    return "Bad Request";
  case 401:
    return "Unauthorized";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 500:
    return "Internal Server Error";
  case 503:
    return "Service Unavailable";
  default:
    return "Status";
  }
}

// An answer that announces a body and closes the connection before sending any of it.
TScriptedAnswer Dropped(int status) {
  // The placeholder text gives the answer a body to announce; the limit of 0 bytes then cuts the
  // connection before its first byte.
  TScriptedAnswer answer = TScriptedAnswer::WithStatus(status, Reason(status), "<never sent/>");
  answer.DropAfterBodyBytes = 0;
  return answer;
}

} // namespace

TDistributorDouble::TDistributorDouble(bool https)
    : server_(https ? std::make_unique<TTestServer>(SharedServerIdentity())
                    : std::make_unique<TTestServer>()) {
  // Uses the member defaults (202 and a session document), so a start request has an answer even
  // when the test never calls SetStart.
  ApplyStart();
  SetPingStatus(204);
  SetEnd(200);
}

std::string TDistributorDouble::BaseUrl() const {
  return server_->IsHttps() ? server_->Url("", kTestHost) : server_->Url("");
}

// Builds the whole PUT answer afresh from the start fields and holding_. SetStart and HoldStarts
// can therefore come in either order: a new answer set while starts are held is still a stalled
// one.
void TDistributorDouble::ApplyStart() {
  TScriptedAnswer answer =
      startMode_ == TAnswerMode::Drop
          ? Dropped(startStatus_)
          : TScriptedAnswer::WithStatus(startStatus_, Reason(startStatus_), startBody_);
  // An empty body gets no content type, and neither does a dropped answer.
  if (startMode_ == TAnswerMode::Answer && !startBody_.empty()) {
    answer.Headers.emplace_back("Content-Type", "text/xml");
  }
  answer.StallBeforeAnswer = holding_ || startMode_ == TAnswerMode::Silent;
  server_->Answer("PUT", "/", answer);
}

void TDistributorDouble::SetStart(int status, const std::string& body, TAnswerMode mode) {
  startStatus_ = status;
  startBody_ = body;
  startMode_ = mode;
  ApplyStart();
}

void TDistributorDouble::SetPingStatus(int status) {
  server_->Answer("HEAD", "/", TScriptedAnswer::WithStatus(status, Reason(status)));
}

void TDistributorDouble::SetEnd(int status, TAnswerMode mode) {
  TScriptedAnswer answer = mode == TAnswerMode::Drop
                               ? Dropped(status)
                               : TScriptedAnswer::WithStatus(status, Reason(status));
  answer.StallBeforeAnswer = mode == TAnswerMode::Silent;
  server_->Answer("DELETE", "/", answer);
}

void TDistributorDouble::HoldStarts() {
  holding_ = true;
  ApplyStart();
}

void TDistributorDouble::ReleaseStarts() {
  // The answer without the stall must be in place before the waiting requests are let go. The
  // other way round, a start arriving between the two calls would stall with no release left to
  // free it.
  holding_ = false;
  ApplyStart();
  server_->ReleaseStalls();
}

// Both arguments go into the document as they are, without escaping, so they must already be valid
// XML text. An empty token leaves the element out altogether.
std::string TDistributorDouble::AnswerXml(const std::string& wrpUrl, const std::string& token) {
  std::string xml = "<?xml version=\"1.0\"?>\n<session>\n  <wrpUrl>" + wrpUrl + "</wrpUrl>\n";
  if (!token.empty()) {
    xml += "  <token>" + token + "</token>\n";
  }
  return xml + "</session>\n";
}

std::vector<TRecordedRequest> TDistributorDouble::Requests() const {
  return server_->Requests();
}

// The method name is compared exactly, case included, so "PUT" counts starts, "HEAD" keep-alives
// and "DELETE" ends.
int TDistributorDouble::Count(const std::string& method) const {
  std::vector<TRecordedRequest> requests = server_->Requests();
  return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                        [&](const auto& r) { return r.Method == method; }));
}

bool TDistributorDouble::WaitForCount(const std::string& method, int count,
                                      std::chrono::milliseconds timeout) const {
  // The end time is fixed once, so requests of other methods wake the loop without lengthening the
  // wait.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Taken before counting, so that no arrival is missed: with 3 requests seen and a fourth
    // coming in during Count, the wait below asks for 4 and is already satisfied.
    size_t seen = server_->RequestCount();
    if (Count(method) >= count) {
      return true;
    }
    // Checked after the count, so even a time-out of zero looks once at what has arrived.
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::milliseconds(0)) {
      return false;
    }
    // Wait for any further request, then look again.
    server_->WaitForRequests(seen + 1, std::chrono::duration_cast<std::chrono::milliseconds>(left));
  }
}

} // namespace orvani::test
