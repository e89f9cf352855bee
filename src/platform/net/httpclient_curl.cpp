// THttpClient on libcurl: one easy handle driven through a multi handle (so that Terminate can
// wake a waiting transfer at once), redirects followed hop by hop so that every hop gets its own
// Host header and the "Bearer" header stays with the host it belongs to.
#include "platform/net/httpclient.h"

#include "platform/amisslsockets.h"
#include "platform/net/httphop_curl.h"
#include "platform/net/httpstatusline.h"
#include "platform/net/services.h"
#include "platform/net/urlparts.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

namespace orvani {

using namespace curlhop;

namespace {

constexpr int kPollTimeoutMs = 1000;

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// No list allows every status.
bool StatusAllowed(const std::vector<int>& allowed, int status) {
  return allowed.empty() || std::find(allowed.begin(), allowed.end(), status) != allowed.end();
}

// What one hop's transfer holds on to until it has ended.
struct THopResources {
  THeaderList Headers;
  THeaderList Resolve;
  std::unique_ptr<TAmiSSLSocketHandler> Tls;
};

// How a hop ended.
enum class THopEnd {
  Answered,   // the answer is the exchange's answer
  Again,      // the same hop once more (a Content-Length libcurl could not read)
  Redirected, // the answer is a redirect to follow
};

} // namespace

struct THttpClient::Impl {
  CURL* Easy = nullptr;
  CURLM* Multi = nullptr;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};

  THttpClient* Owner = nullptr;
  // State of the hop in progress.
  std::ostream* Target = nullptr;
  bool FollowsRedirect = false; // this hop's answer is a redirect that will be followed
  bool HeadersDone = false;
  int Status = 0;
  std::string Reason;
  std::vector<std::string> Lines;
  std::string Location;
  int64_t Received = 0;
  std::exception_ptr CallbackError;
  std::string WriteError;
  bool StatusRefused = false; // the answer's status is not allowed: its body was not taken

  void StartHop(std::ostream* target) {
    Target = target;
    FollowsRedirect = false;
    HeadersDone = false;
    Status = 0;
    Reason.clear();
    Lines.clear();
    Location.clear();
    Received = 0;
    CallbackError = nullptr;
    WriteError.clear();
    StatusRefused = false;
    ErrorBuffer[0] = '\0';
  }

  // "HTTP/1.1 200 OK": the code, and the reason text exactly as the server wrote it.
  void ParseStatusLine(const std::string& line) {
    Lines.clear();
    Location.clear();
    HeadersDone = false;
    THttpStatusLine status = ParseHttpStatusLine(line);
    Status = status.Code;
    Reason = std::move(status.Reason);
  }

  void EndOfHeaders() {
    if (Status >= 100 && Status < 200) {
      return; // an interim answer; the real one follows
    }
    HeadersDone = true;
    FollowsRedirect = Owner->AllowRedirects && IsRedirectStatus(Status) && !Location.empty();
    if (FollowsRedirect) {
      return;
    }
    Owner->statusCode_ = Status;
    Owner->statusText_ = Reason;
    Owner->responseHeaders_ = Lines;
    // The status and headers stay readable when the body is refused for its length.
    if (Owner->MaxBodyBytes > 0 && !Owner->KeepBodyStartPastLimit) {
      for (const std::string& header : Lines) {
        size_t colon = header.find(':');
        if (colon != std::string::npos &&
            SameText(Trim(header.substr(0, colon)), "content-length")) {
          const std::string value = Trim(header.substr(colon + 1));
          // A length too long to be a number is too large all the same.
          if (value.size() > 18 ||
              (!value.empty() && std::strtoll(value.c_str(), nullptr, 10) > Owner->MaxBodyBytes)) {
            throw THttpBodyTooLarge(Owner->MaxBodyBytes);
          }
        }
      }
    }
    if (Owner->OnHeader) {
      for (const std::string& header : Lines) {
        Owner->OnHeader(header);
      }
    }
  }

  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self) {
    auto* impl = static_cast<Impl*>(self);
    size_t length = size * count;
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      line.pop_back();
    }
    try {
      if (line.compare(0, 5, "HTTP/") == 0) {
        impl->ParseStatusLine(line);
      } else if (impl->HeadersDone) {
        // Trailer lines after a chunked body belong to no header list.
      } else if (line.empty()) {
        impl->EndOfHeaders();
      } else {
        impl->Lines.push_back(line);
        size_t colon = line.find(':');
        if (colon != std::string::npos && SameText(Trim(line.substr(0, colon)), "location")) {
          impl->Location = Trim(line.substr(colon + 1));
        }
      }
    } catch (...) {
      impl->CallbackError = std::current_exception();
      return 0;
    }
    return impl->Owner->terminated_.load() ? 0 : length;
  }

  static size_t WriteCallback(char* data, size_t size, size_t count, void* self) {
    auto* impl = static_cast<Impl*>(self);
    size_t length = size * count;
    if (impl->Owner->terminated_.load()) {
      return 0;
    }
    if (impl->FollowsRedirect || impl->Target == nullptr) {
      return length;
    }
    // The body of a status the caller does not take (an error page) never reaches its stream,
    // nor its progress: the transfer ends here and the status is the failure.
    if (!StatusAllowed(impl->Owner->AllowedStatusCodes, impl->Status)) {
      impl->StatusRefused = true;
      return 0;
    }
    curl_off_t announced = -1;
    curl_easy_getinfo(impl->Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    try {
      const int64_t limit = impl->Owner->MaxBodyBytes;
      if (limit > 0 && static_cast<int64_t>(length) > limit - impl->Received) {
        if (impl->Owner->KeepBodyStartPastLimit) {
          impl->Target->write(data, static_cast<std::streamsize>(limit - impl->Received));
          impl->Received = limit;
        }
        throw THttpBodyTooLarge(limit);
      }
      // The whole piece in one write: large pieces pass the target's own buffer straight to the
      // file, and the progress work is done once per piece.
      impl->Target->write(data, static_cast<std::streamsize>(length));
      if (!*impl->Target) {
        impl->WriteError = "Write error: the answer could not be stored";
        return 0;
      }
      impl->Received += static_cast<int64_t>(length);
      if (impl->Owner->OnDataReceived) {
        impl->Owner->OnDataReceived(impl->Received, static_cast<int64_t>(announced));
      }
    } catch (...) {
      impl->CallbackError = std::current_exception();
      return 0;
    }
    return length;
  }

  static int ProgressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Impl*>(self)->Owner->terminated_.load() ? 1 : 0;
  }

  // The steps of one hop, as a fetcher sets a transfer's options, runs it, reads its outcome and
  // decides where to go next.
  THopResources SetHopOptions(const THopUrl& hop, const THopRequest& request, bool ignoreLength,
                              long remainingMs, const TServices& services);
  void SetMethodOptions(const THopRequest& request);
  CURLcode RunTransfer();
  THopEnd HopResult(CURLcode result, const THopResources& resources, const THopRequest& request,
                    bool& ignoreLength);
  THopUrl NextHop(const THopUrl& hop, THopRequest& request, int redirects, bool wentOverTls);
};

THttpClient::THttpClient() : impl_(std::make_unique<Impl>()) {
  InitCurlLibrary();
  impl_->Owner = this;
  impl_->Easy = curl_easy_init();
  impl_->Multi = curl_multi_init();
  if (impl_->Easy == nullptr || impl_->Multi == nullptr) {
    if (impl_->Easy != nullptr) {
      curl_easy_cleanup(impl_->Easy);
    }
    if (impl_->Multi != nullptr) {
      curl_multi_cleanup(impl_->Multi);
    }
    throw THttpError("libcurl could not create a transfer handle");
  }
}

THttpClient::~THttpClient() {
  curl_easy_cleanup(impl_->Easy);
  curl_multi_cleanup(impl_->Multi);
}

void THttpClient::SetRequestHeader(const std::string& name, const std::string& value) {
  for (auto& header : headers_) {
    if (SameText(header.first, name)) {
      header.second = value;
      return;
    }
  }
  headers_.emplace_back(name, value);
}

void THttpClient::RemoveRequestHeader(const std::string& name) {
  headers_.erase(std::remove_if(headers_.begin(), headers_.end(),
                                [&](const auto& header) { return SameText(header.first, name); }),
                 headers_.end());
}

void THttpClient::ClearRequestHeaders() {
  headers_.clear();
}

std::string THttpClient::GetResponseHeader(const std::string& name) const {
  for (const std::string& line : responseHeaders_) {
    size_t colon = line.find(':');
    if (colon != std::string::npos && SameText(Trim(line.substr(0, colon)), name)) {
      return Trim(line.substr(colon + 1));
    }
  }
  return {};
}

void THttpClient::Get(const std::string& url, std::ostream& target) {
  Perform("GET", url, nullptr, nullptr, &target);
}

void THttpClient::Post(const std::string& url, const std::string& contentType,
                       const std::string& body, std::ostream& target) {
  Perform("POST", url, &contentType, &body, &target);
}

void THttpClient::Put(const std::string& url, const std::string& contentType,
                      const std::string& body, std::ostream& target) {
  Perform("PUT", url, &contentType, &body, &target);
}

void THttpClient::Head(const std::string& url) {
  Perform("HEAD", url, nullptr, nullptr, nullptr);
}

void THttpClient::Delete(const std::string& url, std::ostream& target) {
  Perform("DELETE", url, nullptr, nullptr, &target);
}

void THttpClient::Terminate() {
  terminated_.store(true);
  curl_multi_wakeup(impl_->Multi);
}

namespace {

const char* const kTerminatedMessage = "Transfer aborted: the HTTP client was terminated";

} // namespace

THopResources THttpClient::Impl::SetHopOptions(const THopUrl& hop, const THopRequest& request,
                                               bool ignoreLength, long remainingMs,
                                               const TServices& services) {
  CURL* easy = Easy;
  curl_easy_reset(easy);
  THopResources resources;
  resources.Headers = BuildHeaders(Owner->headers_, hop, request);
  if (ignoreLength) {
    // Without a length the body ends where the connection does.
    curl_slist* grown = curl_slist_append(resources.Headers.get(), "Connection: close");
    if (grown == nullptr) {
      throw THttpError("Out of memory");
    }
    resources.Headers.release();
    resources.Headers.reset(grown);
    curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_CURLU, hop.Handle.get());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Terminate must end a transfer at once in every phase. While a host name is being looked
  // up, removing the handle would wait for the resolver thread (as long as a silent name server
  // keeps it); with a quick exit libcurl leaves that thread to end on its own.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, ErrorBuffer);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kReceiveBufferBytes));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, resources.Headers.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::HeaderCallback);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::WriteCallback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::ProgressCallback);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  if (Owner->ConnectTimeoutMs > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Owner->ConnectTimeoutMs));
  }
  if (remainingMs > 0) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, remainingMs);
  }

  const std::string bareHost = Lower(BareHost(hop.Host));
  for (const auto& [name, address] : services.TestHosts) {
    if (Lower(name) == bareHost) {
      std::string entry = bareHost + ":" + std::to_string(hop.Port) + ":" + address;
      resources.Resolve.reset(curl_slist_append(nullptr, entry.c_str()));
      curl_easy_setopt(easy, CURLOPT_RESOLVE, resources.Resolve.get());
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
      break;
    }
  }
  SetMethodOptions(request);

  if (hop.Scheme == "https") {
    if (!AmiSSLAvailable()) {
      throw THttpError("Protocol \"https\" is not supported: no TLS library");
    }
    try {
      resources.Tls =
          std::make_unique<TAmiSSLSocketHandler>(BareHost(hop.Host), services.ExtraCaFile);
    } catch (const TAmiSSLError& error) {
      throw THttpError(error.what());
    }
    resources.Tls->Attach(easy);
  }
  return resources;
}

void THttpClient::Impl::SetMethodOptions(const THopRequest& request) {
  CURL* easy = Easy;
  if (request.Method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.Body != nullptr) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.Body->data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.Body->size()));
    if (request.Method != "POST") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
    }
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    if (request.Method != "GET") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
    }
  }
}

CURLcode THttpClient::Impl::RunTransfer() {
  curl_multi_add_handle(Multi, Easy);
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    CURLMcode multiResult = curl_multi_perform(Multi, &running);
    if (Owner->terminated_.load()) {
      break;
    }
    if (multiResult != CURLM_OK) {
      curl_multi_remove_handle(Multi, Easy);
      throw THttpError(std::string("libcurl: ") + curl_multi_strerror(multiResult));
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == Easy) {
        result = message->data.result;
        done = true;
      }
    }
    if (!done) {
      curl_multi_poll(Multi, nullptr, 0, kPollTimeoutMs, nullptr);
    }
  }
  curl_multi_remove_handle(Multi, Easy);
  return result;
}

THopEnd THttpClient::Impl::HopResult(CURLcode result, const THopResources& resources,
                                     const THopRequest& request, bool& ignoreLength) {
  if (Owner->terminated_.load()) {
    throw THttpError(kTerminatedMessage);
  }
  if (CallbackError) {
    std::rethrow_exception(CallbackError);
  }
  if (!WriteError.empty()) {
    throw THttpError(WriteError);
  }
  if (StatusRefused) {
    return THopEnd::Answered; // Perform raises the status
  }
  if (result == CURLE_WEIRD_SERVER_REPLY && !ignoreLength && Received == 0 &&
      (request.Method == "GET" || request.Method == "HEAD") &&
      std::strstr(ErrorBuffer, "Content-Length") != nullptr) {
    ignoreLength = true;
    return THopEnd::Again;
  }
  ignoreLength = false;
  Owner->timedOut_ = result == CURLE_OPERATION_TIMEDOUT;
  if (result != CURLE_OK) {
    std::string message = ErrorBuffer[0] != '\0' ? ErrorBuffer : curl_easy_strerror(result);
    if (resources.Tls && !resources.Tls->LastErrorText().empty()) {
      message += ": " + resources.Tls->LastErrorText();
    }
    throw THttpError(message);
  }
  return FollowsRedirect ? THopEnd::Redirected : THopEnd::Answered;
}

THopUrl THttpClient::Impl::NextHop(const THopUrl& hop, THopRequest& request, int redirects,
                                   bool wentOverTls) {
  if (redirects == kMaxRedirects) {
    throw THttpError("Too many redirects: more than " + std::to_string(kMaxRedirects));
  }
  THopUrl next = ResolveRedirect(hop, Location);
  // What came over TLS never goes on in the clear, token or not.
  if (wentOverTls && next.Scheme != "https") {
    throw THttpError("Redirect from https to http refused: " + next.Text);
  }
  if ((Status == 303 && request.Method != "HEAD") ||
      ((Status == 301 || Status == 302) && request.Method == "POST")) {
    request.Method = "GET";
    request.ContentType = nullptr;
    request.Body = nullptr;
  }
  return next;
}

void THttpClient::Perform(const std::string& method, const std::string& url,
                          const std::string* contentType, const std::string* body,
                          std::ostream* target) {
  statusCode_ = 0;
  timedOut_ = false;
  statusText_.clear();
  responseHeaders_.clear();
  effectiveUrl_.clear();
  if (terminated_.load()) {
    throw THttpError(kTerminatedMessage);
  }
  const TServices services = Services();
  THopUrl hop = ParseUrl(url);
  const std::string firstScheme = hop.Scheme;
  const std::string firstHost = Lower(hop.Host);
  const long firstPort = hop.Port;
  bool wentOverTls = false;

  THopRequest request{method, contentType, body, true};
  // libcurl refuses an answer whose Content-Length is no number; such a length counts as
  // unknown, so a request that may be repeated is sent once more with the length ignored.
  bool ignoreLength = false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (int redirects = 0;; ++redirects) {
    if (terminated_.load()) {
      throw THttpError(kTerminatedMessage);
    }
    // The whole exchange, redirects included, shares one time limit.
    long remainingMs = 0;
    if (TimeoutMs > 0) {
      remainingMs = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (remainingMs <= 0) {
        timedOut_ = true;
        throw THttpError("Operation timed out after " + std::to_string(TimeoutMs) +
                         " milliseconds");
      }
    }
    effectiveUrl_ = hop.Text;
    // The token goes only to the scheme, host and port it was given for.
    request.SendBearer =
        hop.Scheme == firstScheme && Lower(hop.Host) == firstHost && hop.Port == firstPort;
    wentOverTls = wentOverTls || hop.Scheme == "https";

    impl_->StartHop(target);
    const THopResources resources =
        impl_->SetHopOptions(hop, request, ignoreLength, remainingMs, services);
    const THopEnd end = impl_->HopResult(impl_->RunTransfer(), resources, request, ignoreLength);
    if (end == THopEnd::Again) {
      --redirects; // the same hop again
      continue;
    }
    if (end == THopEnd::Answered) {
      break;
    }
    hop = impl_->NextHop(hop, request, redirects, wentOverTls);
  }

  if (!StatusAllowed(AllowedStatusCodes, statusCode_)) {
    throw THttpError("HTTP/1.1 " + std::to_string(statusCode_) + " " + statusText_);
  }
}

} // namespace orvani
