// THttpClient on libcurl: one easy handle driven through a multi handle (so that Terminate can
// wake a waiting transfer at once), redirects followed hop by hop so that every hop gets its own
// Host header and the "Bearer" header stays with the host it belongs to.
#include "platform/net/httpclient.h"

#include "platform/amisslsockets.h"
#include "platform/net/httpstatusline.h"
#include "platform/net/services.h"
#include "platform/net/urlparts.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

namespace orvani {

namespace {

constexpr int kPollTimeoutMs = 1000;

struct THeaderListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using THeaderList = std::unique_ptr<curl_slist, THeaderListFree>;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool SameText(const std::string& a, const std::string& b) {
  return Lower(a) == Lower(b);
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One hop's URL, with the parts the client decides on.
struct THopUrl {
  TCurlUrl Handle;
  std::string Text;
  std::string Scheme;
  std::string Host;      // as written in the URL (brackets around an IPv6 address)
  std::string NamedPort; // the port when the URL names one, else empty
  long Port = 0;         // the port actually used
};

THopUrl Describe(TCurlUrl handle, const std::string& original) {
  THopUrl hop;
  hop.Handle = std::move(handle);
  hop.Text = CurlUrlPart(hop.Handle.get(), CURLUPART_URL);
  hop.Scheme = Lower(CurlUrlPart(hop.Handle.get(), CURLUPART_SCHEME));
  hop.Host = CurlUrlPart(hop.Handle.get(), CURLUPART_HOST);
  hop.NamedPort = CurlUrlPart(hop.Handle.get(), CURLUPART_PORT);
  hop.Port = std::strtol(CurlUrlPart(hop.Handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str(),
                         nullptr, 10);
  if (hop.Scheme != "http" && hop.Scheme != "https") {
    throw THttpError("Unsupported protocol in URL: " + original);
  }
  if (hop.Host.empty()) {
    throw THttpError("No host in URL: " + original);
  }
  return hop;
}

THopUrl ParseUrl(const std::string& text) {
  TCurlUrl handle(curl_url());
  if (!handle) {
    throw THttpError("Out of memory");
  }
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), kRequestUrlFlags);
  if (code != CURLUE_OK) {
    throw THttpError("Invalid URL \"" + text + "\": " + curl_url_strerror(code));
  }
  return Describe(std::move(handle), text);
}

// A redirect target, resolved against the URL that redirected when it is relative.
THopUrl ResolveRedirect(const THopUrl& from, const std::string& location) {
  TCurlUrl handle(curl_url_dup(from.Handle.get()));
  if (!handle) {
    throw THttpError("Out of memory");
  }
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, location.c_str(),
                                CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE);
  if (code != CURLUE_OK) {
    throw THttpError("Invalid redirect target \"" + location + "\": " + curl_url_strerror(code));
  }
  return Describe(std::move(handle), location);
}

// The Host header of a hop: the host, with ":" and the port when the URL names one.
std::string HostHeaderValue(const THopUrl& hop) {
  return hop.NamedPort.empty() ? hop.Host : hop.Host + ":" + hop.NamedPort;
}

// The host without the brackets of an IPv6 address, as TLS and the resolve list want it.
std::string BareHost(const std::string& host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

bool IsCleanHeaderText(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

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

// The request of one hop, as the client sends it.
struct THopRequest {
  std::string Method;
  const std::string* ContentType = nullptr;
  const std::string* Body = nullptr; // null: no body
  bool SendBearer = true;
};

THeaderList BuildHeaders(const std::vector<std::pair<std::string, std::string>>& headers,
                         const THopUrl& hop, const THopRequest& request) {
  curl_slist* list = nullptr;
  auto add = [&list](const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) {
      curl_slist_free_all(list);
      throw THttpError("Out of memory");
    }
    list = grown;
  };
  try {
    for (const auto& [name, value] : headers) {
      if (name.empty() || name.find_first_of(":; \t") != std::string::npos ||
          !IsCleanHeaderText(name) || !IsCleanHeaderText(value)) {
        throw THttpError("Invalid request header \"" + name + "\"");
      }
      if (SameText(name, "Host") || (SameText(name, "Bearer") && !request.SendBearer) ||
          (request.ContentType != nullptr && SameText(name, "Content-Type"))) {
        continue;
      }
      // "Name;" is libcurl's way to send a header with an empty value.
      add(value.empty() ? name + ";" : name + ": " + value);
    }
    add("Host: " + HostHeaderValue(hop));
    add("Expect:");
    if (request.ContentType != nullptr) {
      if (!IsCleanHeaderText(*request.ContentType)) {
        throw THttpError("Invalid content type");
      }
      add(request.ContentType->empty() ? std::string("Content-Type:")
                                       : "Content-Type: " + *request.ContentType);
    }
  } catch (...) {
    curl_slist_free_all(list);
    throw;
  }
  return THeaderList(list);
}

} // namespace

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
  Impl& impl = *impl_;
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

    CURL* easy = impl.Easy;
    curl_easy_reset(easy);
    impl.StartHop(target);
    THeaderList headerList = BuildHeaders(headers_, hop, request);
    if (ignoreLength) {
      // Without a length the body ends where the connection does.
      curl_slist* grown = curl_slist_append(headerList.get(), "Connection: close");
      if (grown == nullptr) {
        throw THttpError("Out of memory");
      }
      headerList.release();
      headerList.reset(grown);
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
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, impl.ErrorBuffer);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kReceiveBufferBytes));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &impl);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &impl);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::ProgressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &impl);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (ConnectTimeoutMs > 0) {
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMs));
    }
    if (remainingMs > 0) {
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, remainingMs);
    }

    THeaderList resolveList;
    const std::string bareHost = Lower(BareHost(hop.Host));
    for (const auto& [name, address] : services.TestHosts) {
      if (Lower(name) == bareHost) {
        std::string entry = bareHost + ":" + std::to_string(hop.Port) + ":" + address;
        resolveList.reset(curl_slist_append(nullptr, entry.c_str()));
        curl_easy_setopt(easy, CURLOPT_RESOLVE, resolveList.get());
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        break;
      }
    }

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

    std::unique_ptr<TAmiSSLSocketHandler> tls;
    if (hop.Scheme == "https") {
      if (!AmiSSLAvailable()) {
        throw THttpError("Protocol \"https\" is not supported: no TLS library");
      }
      try {
        tls = std::make_unique<TAmiSSLSocketHandler>(BareHost(hop.Host), services.ExtraCaFile);
      } catch (const TAmiSSLError& error) {
        throw THttpError(error.what());
      }
      tls->Attach(easy);
    }

    curl_multi_add_handle(impl.Multi, easy);
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
      int running = 0;
      CURLMcode multiResult = curl_multi_perform(impl.Multi, &running);
      if (terminated_.load()) {
        break;
      }
      if (multiResult != CURLM_OK) {
        curl_multi_remove_handle(impl.Multi, easy);
        throw THttpError(std::string("libcurl: ") + curl_multi_strerror(multiResult));
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(impl.Multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
          result = message->data.result;
          done = true;
        }
      }
      if (!done) {
        curl_multi_poll(impl.Multi, nullptr, 0, kPollTimeoutMs, nullptr);
      }
    }
    curl_multi_remove_handle(impl.Multi, easy);

    if (terminated_.load()) {
      throw THttpError(kTerminatedMessage);
    }
    if (impl.CallbackError) {
      std::rethrow_exception(impl.CallbackError);
    }
    if (!impl.WriteError.empty()) {
      throw THttpError(impl.WriteError);
    }
    if (result == CURLE_WEIRD_SERVER_REPLY && !ignoreLength && impl.Received == 0 &&
        (request.Method == "GET" || request.Method == "HEAD") &&
        std::strstr(impl.ErrorBuffer, "Content-Length") != nullptr) {
      ignoreLength = true;
      --redirects; // the same hop again
      continue;
    }
    ignoreLength = false;
    timedOut_ = result == CURLE_OPERATION_TIMEDOUT;
    if (result != CURLE_OK) {
      std::string message =
          impl.ErrorBuffer[0] != '\0' ? impl.ErrorBuffer : curl_easy_strerror(result);
      if (tls && !tls->LastErrorText().empty()) {
        message += ": " + tls->LastErrorText();
      }
      throw THttpError(message);
    }
    if (!impl.FollowsRedirect) {
      break;
    }
    if (redirects == kMaxRedirects) {
      throw THttpError("Too many redirects: more than " + std::to_string(kMaxRedirects));
    }
    int status = impl.Status;
    THopUrl next = ResolveRedirect(hop, impl.Location);
    // What came over TLS never goes on in the clear, token or not.
    if (wentOverTls && next.Scheme != "https") {
      throw THttpError("Redirect from https to http refused: " + next.Text);
    }
    if ((status == 303 && request.Method != "HEAD") ||
        ((status == 301 || status == 302) && request.Method == "POST")) {
      request.Method = "GET";
      request.ContentType = nullptr;
      request.Body = nullptr;
    }
    hop = std::move(next);
  }

  if (!AllowedStatusCodes.empty() && std::find(AllowedStatusCodes.begin(), AllowedStatusCodes.end(),
                                               statusCode_) == AllowedStatusCodes.end()) {
    throw THttpError("HTTP/1.1 " + std::to_string(statusCode_) + " " + statusText_);
  }
}

} // namespace orvani
