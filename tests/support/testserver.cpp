// The test server: a listening thread, one thread per connection, a small HTTP/1.1 reader and an
// answer writer that can hold, drop and pace.
#include "support/testserver.h"

#include "support/testcerts.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace orvani::test {

namespace {

// 1 MiB, the most that may pile up without the blank line that ends a request head. ReadRequest
// tests it before each read, so the buffer can pass it by at most one 16384-byte read before the
// connection is given up. Bodies have no such limit.
constexpr size_t kMaxHeadSize = 1 << 20;

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Strips spaces and tabs at both ends: for " \tclose " first is 2 and the last kept index is 6, so
// 5 characters remain. A text of blanks only must return early, as substr from npos would throw.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool HasHeader(const THeaderFields& headers, const std::string& name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return Lower(header.first) == Lower(name); });
}

// One accepted connection, plain or TLS.
struct TConnection {
  int Fd = -1;
  SSL* Ssl = nullptr;
  int Number = 0;
  std::string ServerName;

  // Reads what is there (at least one byte); false at the end of the stream or on an error.
  bool Read(std::string& into) {
    // One call takes at most this much. Callers loop until they have what they need, and bytes
    // beyond that stay in their buffer.
    char buffer[16384];
    long got = Ssl != nullptr ? SSL_read(Ssl, buffer, sizeof buffer)
                              : static_cast<long>(recv(Fd, buffer, sizeof buffer, 0));
    // An orderly close, a reset and a TLS error all look the same to callers: no more data will
    // come.
    if (got <= 0) {
      return false;
    }
    into.append(buffer, static_cast<size_t>(got));
    return true;
  }

  // Loops because send may take only a part. Empty data returns true without a call. MSG_NOSIGNAL
  // covers only the plain path; SSL_write has no such flag and relies on Listen having ignored
  // SIGPIPE.
  bool Write(const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      long put =
          Ssl != nullptr
              ? SSL_write(Ssl, data.data() + sent, static_cast<int>(data.size() - sent))
              : static_cast<long>(send(Fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL));
      if (put <= 0) {
        return false;
      }
      sent += static_cast<size_t>(put);
    }
    return true;
  }
};

const char* RedirectReason(int status) {
  switch (status) {
  case 301:
    return "Moved Permanently";
  case 302:
    return "Found";
  case 303:
    return "See Other";
  case 307:
    return "Temporary Redirect";
  case 308:
    return "Permanent Redirect";
  default:
    return "Redirect";
  }
}

} // namespace

int TRecordedRequest::HeaderCount(const std::string& name) const {
  return static_cast<int>(std::count_if(Headers.begin(), Headers.end(), [&](const auto& header) {
    return Lower(header.first) == Lower(name);
  }));
}

// A header that is missing and one with an empty value both give ""; HeaderCount tells them apart.
std::string TRecordedRequest::Header(const std::string& name) const {
  for (const auto& header : Headers) {
    if (Lower(header.first) == Lower(name)) {
      return header.second;
    }
  }
  return {};
}

TScriptedAnswer TScriptedAnswer::Text(std::string body, std::string contentType) {
  TScriptedAnswer answer;
  answer.Headers.emplace_back("Content-Type", std::move(contentType));
  answer.Body = std::move(body);
  return answer;
}

TScriptedAnswer TScriptedAnswer::WithStatus(int status, std::string reason, std::string body) {
  TScriptedAnswer answer;
  answer.Status = status;
  answer.Reason = std::move(reason);
  answer.Body = std::move(body);
  return answer;
}

TScriptedAnswer TScriptedAnswer::Redirect(int status, std::string location) {
  TScriptedAnswer answer;
  answer.Status = status;
  answer.Reason = RedirectReason(status);
  answer.Headers.emplace_back("Location", std::move(location));
  answer.Body = "redirected";
  return answer;
}

// The two hosts are added after those already in the base, which are kept, while an extra CA file
// named there is replaced. The PEM path comes from the process-wide CA, so the file outlasts any
// single test server.
void UseTestServices(TServices base) {
  base.TestHosts.emplace_back(kTestHost, "127.0.0.1");
  base.TestHosts.emplace_back(kOtherTestHost, "127.0.0.1");
  base.ExtraCaFile = SharedTestCA().PemFile();
  SetServices(base);
}

// The state shared by the accepting thread, one worker per connection and the test's own thread.
// Mutex guards the fields declared after it. The descriptors, Port and Tls are set before the
// first thread starts and released only after the last one is joined, so the threads read them
// without the lock.
struct TTestServer::Impl {
  int ListenFd = -1;
  // Stop writes one byte here to end the accepting thread's poll, which has no timeout.
  int WakePipe[2] = {-1, -1};
  uint16_t Port = 0;
  SSL_CTX* Tls = nullptr;
  std::thread Acceptor;

  mutable std::mutex Mutex;
  // One condition for several events: a recorded request, a failed handshake, a stall beginning or
  // ending, a release, and stopping. Waiters therefore need a predicate, and every change is
  // announced with notify_all.
  mutable std::condition_variable Changed;
  std::map<std::pair<std::string, std::string>, TScriptedAnswer> Answers;
  THandler Handler;
  std::vector<TRecordedRequest> Requests;
  std::vector<std::string> ServerNames;
  size_t FailedHandshakes = 0;
  size_t Connections = 0;
  size_t Stalled = 0;
  uint64_t ReleaseGeneration = 0;
  bool Stopping = false;
  bool Stopped = false;
  std::vector<std::thread> Workers;
  std::set<int> OpenFds;

  // Port 0 lets the system pick a free port, which getsockname then reads back. The socket is
  // listening before the thread starts, so a client may connect as soon as the constructor
  // returns.
  void Listen() {
    std::signal(SIGPIPE, SIG_IGN); // a client that hangs up must not end the test program
    ListenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (ListenFd < 0) {
      throw std::runtime_error("test server: no socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(ListenFd, 64) != 0 ||
        getsockname(ListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(WakePipe, O_CLOEXEC) != 0) {
      throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    Port = ntohs(address.sin_port);
    Acceptor = std::thread([this] { AcceptLoop(); });
  }

  void AcceptLoop() {
    for (;;) {
      pollfd fds[2] = {{ListenFd, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        return;
      }
      if (fds[1].revents != 0) {
        return;
      }
      int fd = accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        continue;
      }
      // Stopping is tested and the descriptor registered under one lock. Either Stop finds the
      // descriptor in OpenFds and shuts it down, or this thread sees Stopping and closes it; no
      // worker can slip through and keep Stop waiting.
      std::lock_guard<std::mutex> lock(Mutex);
      if (Stopping) {
        close(fd);
        return;
      }
      int yes = 1; // answers go out in several writes; do not let them wait for ACKs
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      int number = static_cast<int>(++Connections);
      OpenFds.insert(fd);
      Workers.emplace_back([this, fd, number] { Serve(fd, number); });
    }
  }

  // Called by OpenSSL inside SSL_accept on the worker's thread, so Mutex must not be held around
  // that call. The name is recorded before the handshake's outcome is known, which is why failed
  // handshakes show up too. SSL_get_servername may return null, which must not reach the
  // std::string.
  static int ServerNameCallback(SSL* ssl, int*, void* self) {
    auto* impl = static_cast<Impl*>(self);
    auto* connection = static_cast<TConnection*>(SSL_get_app_data(ssl));
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    connection->ServerName = name != nullptr ? name : "";
    std::lock_guard<std::mutex> lock(impl->Mutex);
    impl->ServerNames.push_back(connection->ServerName);
    return SSL_TLSEXT_ERR_OK;
  }

  void Serve(int fd, int number) {
    TConnection connection;
    connection.Fd = fd;
    connection.Number = number;
    bool clean = true;
    if (Tls != nullptr) {
      connection.Ssl = SSL_new(Tls);
      SSL_set_fd(connection.Ssl, fd);
      // Must come before SSL_accept, because ServerNameCallback fetches the connection from here.
      // The pointer is to a local variable, which outlives the SSL object freed below.
      SSL_set_app_data(connection.Ssl, &connection);
      if (SSL_accept(connection.Ssl) != 1) {
        ERR_clear_error();
        std::lock_guard<std::mutex> lock(Mutex);
        ++FailedHandshakes;
        Changed.notify_all();
        clean = false;
      }
    }
    if (clean) {
      clean = ServeRequests(connection);
    }
    if (connection.Ssl != nullptr) {
      // SSL_shutdown sends the TLS close notice. It is left out after a scripted drop, so that the
      // client can tell a cut connection from a finished one, and after a failed handshake, where
      // there is no session to close.
      if (clean) {
        SSL_shutdown(connection.Ssl);
      }
      SSL_free(connection.Ssl);
      ERR_clear_error();
    }
    // Erasing and closing under one lock keeps OpenFds to descriptors that are still open.
    // Otherwise Stop could shut down a number the system had already given to something else.
    std::lock_guard<std::mutex> lock(Mutex);
    OpenFds.erase(fd);
    close(fd);
  }

  // Serves requests until the client or an answer closes the connection. False when the
  // connection was dropped on purpose (no orderly TLS close).
  bool ServeRequests(TConnection& connection) {
    // Lives as long as the connection, not the request: bytes read past the end of one request are
    // the start of the next.
    std::string buffer;
    for (;;) {
      TRecordedRequest request;
      if (!ReadRequest(connection, buffer, request)) {
        return true;
      }
      request.ServerName = connection.ServerName;
      request.Connection = connection.Number;
      TScriptedAnswer answer;
      // A ReleaseStalls that comes once the request is recorded releases its stalls too, even
      // when it comes before the answer has begun to hold: a test that sees the request and
      // releases at once must never leave the answer held for good.
      uint64_t generation = 0;
      {
        std::lock_guard<std::mutex> lock(Mutex);
        // Recorded before the answer is chosen, so a test can see a request whose answer is still
        // held, and a handler finds its own request in the list.
        Requests.push_back(request);
        generation = ReleaseGeneration;
        Changed.notify_all();
      }
      answer = Choose(request);
      bool keepOpen = true;
      if (!SendAnswer(connection, request, answer, generation, keepOpen)) {
        return false;
      }
      if (!keepOpen) {
        return true;
      }
    }
  }

  // The exact method wins over "*", then the handler is asked, then 404 is given. The result is a
  // copy, so Answer may replace an entry while the old one is still being sent. The handler is
  // copied too and called without the lock, so it may take its time or call the server's locking
  // methods without a deadlock.
  TScriptedAnswer Choose(const TRecordedRequest& request) {
    THandler handler;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      auto exact = Answers.find({request.Method, request.Path});
      if (exact != Answers.end()) {
        return exact->second;
      }
      auto any = Answers.find({"*", request.Path});
      if (any != Answers.end()) {
        return any->second;
      }
      handler = Handler;
    }
    if (handler) {
      return handler(request);
    }
    return TScriptedAnswer::WithStatus(404, "Not Found", "not found");
  }

  // The buffer may end up longer than asked for; the caller removes only its own share.
  static bool ReadUntil(TConnection& connection, std::string& buffer, size_t size) {
    while (buffer.size() < size) {
      if (!connection.Read(buffer)) {
        return false;
      }
    }
    return true;
  }

  // Works through "5\r\nhello\r\n0\r\n\r\n" like this: the size line gives 5, 7 bytes are awaited
  // (data and its line end), 5 go to the body and 7 leave the buffer. The 0 then starts the
  // trailer, whose lines are discarded.
  bool ReadChunkedBody(TConnection& connection, std::string& buffer, std::string& body) {
    for (;;) {
      size_t lineEnd;
      while ((lineEnd = buffer.find("\r\n")) == std::string::npos) {
        if (!connection.Read(buffer)) {
          return false;
        }
      }
      // strtoul stops at the first character that is not a hex digit, so a chunk extension is
      // ignored: "1a;x=y" gives 26.
      size_t chunk = std::strtoul(buffer.substr(0, lineEnd).c_str(), nullptr, 16);
      buffer.erase(0, lineEnd + 2);
      if (chunk == 0) {
        // Trailer lines, then the empty line that ends the body.
        for (;;) {
          size_t end = buffer.find("\r\n");
          if (end == 0) {
            buffer.erase(0, 2);
            return true;
          }
          if (end != std::string::npos) {
            buffer.erase(0, end + 2);
          } else if (!connection.Read(buffer)) {
            return false;
          }
        }
      }
      if (!ReadUntil(connection, buffer, chunk + 2)) {
        return false;
      }
      body.append(buffer, 0, chunk);
      buffer.erase(0, chunk + 2);
    }
  }

  // Takes exactly one request off the front of the buffer, reading more as needed. False means
  // that the stream ended, the head was too long or the request line lacked its two spaces; the
  // connection then ends with no answer and nothing recorded.
  bool ReadRequest(TConnection& connection, std::string& buffer, TRecordedRequest& request) {
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxHeadSize || !connection.Read(buffer)) {
        return false;
      }
    }
    std::string head = buffer.substr(0, headEnd);
    buffer.erase(0, headEnd + 4);

    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t first = requestLine.find(' ');
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4. With no first space npos is passed on, and the search fails too.
    size_t second = requestLine.find(' ', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos) {
      return false;
    }
    request.Method = requestLine.substr(0, first);
    request.Target = requestLine.substr(first + 1, second - first - 1);
    request.Version = requestLine.substr(second + 1);
    size_t question = request.Target.find('?');
    request.Path = request.Target.substr(0, question);
    request.Query =
        question == std::string::npos ? std::string() : request.Target.substr(question + 1);

    // A head without header lines has no line end left, since the closing blank line was cut off
    // above; the loop is then skipped.
    size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
      size_t end = head.find("\r\n", position);
      std::string line = head.substr(position, end == std::string::npos ? end : end - position);
      position = end == std::string::npos ? head.size() : end + 2;
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        request.Headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
      }
    }

    // Has to go out before the body is read: a client that sent Expect may hold its body back
    // until it sees this, and both sides would wait.
    if (Lower(request.Header("Expect")) == "100-continue") {
      if (!connection.Write("HTTP/1.1 100 Continue\r\n\r\n")) {
        return false;
      }
    }
    // Chunked coding is tested first, so a Content-Length sent along with it is ignored.
    if (Lower(request.Header("Transfer-Encoding")).find("chunked") != std::string::npos) {
      return ReadChunkedBody(connection, buffer, request.Body);
    }
    // Without the header this parses "" to 0, and the request is complete at once with an empty
    // body.
    size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    if (!ReadUntil(connection, buffer, length)) {
      return false;
    }
    request.Body = buffer.substr(0, length);
    buffer.erase(0, length);
    return true;
  }

  // Holds until a ReleaseStalls later than `generation` (taken when the request was recorded) or
  // Stop; false when stopping.
  bool Hold(uint64_t generation) {
    std::unique_lock<std::mutex> lock(Mutex);
    ++Stalled;
    Changed.notify_all();
    // Comparing numbers rather than waiting for a signal means a release cannot be missed. If the
    // request was recorded at 0 and ReleaseStalls has already made it 1, this returns at once. An
    // answer that stalls twice uses the same number both times, so one release frees both.
    Changed.wait(lock, [&] { return Stopping || ReleaseGeneration != generation; });
    --Stalled;
    Changed.notify_all();
    return !Stopping;
  }

  // Waits between pieces; false when stopping.
  bool Pause(std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> lock(Mutex);
    // wait_for returns the predicate's value, hence the negation. Other notifications on Changed
    // wake the thread, but it goes back to waiting for the rest of the delay.
    return !Changed.wait_for(lock, delay, [&] { return Stopping; });
  }

  // False when the connection was dropped (on purpose or because the client went away).
  bool SendAnswer(TConnection& connection, const TRecordedRequest& request,
                  const TScriptedAnswer& answer, uint64_t generation, bool& keepOpen) {
    if (answer.StallBeforeAnswer && !Hold(generation)) {
      return false;
    }
    bool clientCloses =
        Lower(request.Header("Connection")) == "close" || request.Version == "HTTP/1.0";
    // Decides only about the connection after a complete answer; when false is returned the caller
    // drops it regardless.
    keepOpen = !clientCloses && answer.Mode != TBodyMode::CloseDelimited;
    bool noBody = request.Method == "HEAD" || answer.Status == 204 || answer.Status == 304 ||
                  (answer.Status >= 100 && answer.Status < 200);

    std::string head = "HTTP/1.1 " + std::to_string(answer.Status) + " " + answer.Reason + "\r\n";
    for (const auto& [name, value] : answer.Headers) {
      head += name + ": " + value + "\r\n";
    }
    // A header scripted by the test wins, so it can announce a wrong length. HEAD still gets the
    // length of the body it does not receive. A 5-byte body sent 3 times announces 15.
    if (answer.Mode == TBodyMode::ContentLength && !HasHeader(answer.Headers, "Content-Length") &&
        answer.Status != 204 && answer.Status != 304) {
      head += "Content-Length: " + std::to_string(answer.Body.size() * answer.RepeatBody) + "\r\n";
    }
    if (answer.Mode == TBodyMode::Chunked && !noBody) {
      head += "Transfer-Encoding: chunked\r\n";
    }
    if (!keepOpen) {
      head += "Connection: close\r\n";
    }
    head += "\r\n";
    if (!connection.Write(head)) {
      return false;
    }
    if (noBody) {
      return true;
    }

    const std::string& body = answer.Body;
    size_t offset = 0;
    size_t round = 0;
    bool first = true;
    for (;;) {
      // The marks are tested before the end of the body, so a mark equal to the body's size still
      // works: a 10-byte chunked body with a drop at 10 sends all its data but not the final
      // chunk. When both marks are equal, the drop wins and nothing is held.
      if (round == 0 && offset == answer.DropAfterBodyBytes) {
        return false;
      }
      if (round == 0 && offset == answer.StallAfterBodyBytes && !Hold(generation)) {
        return false;
      }
      if (offset >= body.size()) {
        // An empty body must leave here, or an endless RepeatBody would spin without ever writing.
        // With RepeatBody 3, round reaches 1, 2 and 3, and the third time ends the loop.
        if (body.empty() || ++round >= answer.RepeatBody) {
          break;
        }
        offset = 0; // a client that went away, or Stop, ends the writes
      }
      if (!first && answer.PieceDelay.count() > 0 && !Pause(answer.PieceDelay)) {
        return false;
      }
      first = false;
      size_t piece = answer.PieceSize == 0 ? body.size() - offset
                                           : std::min(answer.PieceSize, body.size() - offset);
      // Pieces end where the answer is to stall or drop.
      for (size_t mark : {answer.StallAfterBodyBytes, answer.DropAfterBodyBytes}) {
        // With a piece of 8 from offset 0 and a mark at 5, the piece shrinks to 5 and the next
        // pass stands exactly on the mark. The tests above compare for equality, so they would
        // miss a mark that was stepped over.
        if (mark > offset && mark < offset + piece) {
          piece = mark - offset;
        }
      }
      std::string data = body.substr(offset, piece);
      if (answer.Mode == TBodyMode::Chunked) {
        char size[32];
        // The size is in hex, so 26 bytes are announced as "1a". A piece is at least 1 byte here,
        // which matters because a chunk of size 0 would end the body.
        std::snprintf(size, sizeof size, "%zx\r\n", piece);
        data = size + data + "\r\n";
      }
      if (!connection.Write(data)) {
        return false;
      }
      offset += piece;
    }
    if (answer.Mode == TBodyMode::Chunked && !connection.Write("0\r\n\r\n")) {
      return false;
    }
    return true;
  }

  // The order counts: wake all threads, join them, then free what they used. A second call returns
  // at once. A handler must not call this, since its own thread is among those joined.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(Mutex);
      if (Stopped) {
        return;
      }
      Stopped = true;
      Stopping = true;
      Changed.notify_all();
      // shutdown ends a worker's blocked read or write but leaves the descriptor open, as closing
      // it is the worker's task in Serve. The lock is released before the joins because workers
      // need it to finish.
      for (int fd : OpenFds) {
        shutdown(fd, SHUT_RDWR);
      }
    }
    if (WakePipe[1] >= 0) {
      char byte = 1;
      (void)!write(WakePipe[1], &byte, 1);
    }
    // Once the accepting thread has ended, Workers cannot grow any more and can be walked without
    // the lock.
    if (Acceptor.joinable()) {
      Acceptor.join();
    }
    for (std::thread& worker : Workers) {
      worker.join();
    }
    for (int fd : {ListenFd, WakePipe[0], WakePipe[1]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    // The workers have freed their SSL objects by now.
    if (Tls != nullptr) {
      SSL_CTX_free(Tls);
      Tls = nullptr;
    }
  }
};

TTestServer::TTestServer() : impl_(std::make_unique<Impl>()) {
  impl_->Listen();
}

// Both parts of the identity are DER data, and the key must be RSA. SSL_CTX_free accepts null, so
// one failure path serves a missing context as well.
TTestServer::TTestServer(const TGeneratedCertificate& identity) : impl_(std::make_unique<Impl>()) {
  OPENSSL_init_ssl(0, nullptr);
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  const auto* certData = reinterpret_cast<const unsigned char*>(identity.CertificateDer.data());
  const auto* keyData = reinterpret_cast<const unsigned char*>(identity.PrivateKeyDer.data());
  if (context == nullptr ||
      SSL_CTX_use_certificate_ASN1(context, static_cast<int>(identity.CertificateDer.size()),
                                   certData) != 1 ||
      SSL_CTX_use_PrivateKey_ASN1(EVP_PKEY_RSA, context, keyData,
                                  static_cast<long>(identity.PrivateKeyDer.size())) != 1) {
    SSL_CTX_free(context);
    throw std::runtime_error("test server: certificate or key not usable");
  }
  SSL_CTX_set_tlsext_servername_callback(context, &Impl::ServerNameCallback);
  SSL_CTX_set_tlsext_servername_arg(context, impl_.get());
  // Set before Listen, which starts the accepting thread: Serve takes a null Tls to mean plain
  // HTTP.
  impl_->Tls = context;
  impl_->Listen();
}

TTestServer::~TTestServer() {
  // The threads must be joined before impl_ goes, because destroying a joinable std::thread ends
  // the program.
  Stop();
}

uint16_t TTestServer::Port() const {
  return impl_->Port;
}

bool TTestServer::IsHttps() const {
  return impl_->Tls != nullptr;
}

// The path is appended as it is, so it must begin with a slash.
std::string TTestServer::Url(const std::string& path, const std::string& host) const {
  return std::string(IsHttps() ? "https://" : "http://") + host + ":" + std::to_string(Port()) +
         path;
}

void TTestServer::Answer(const std::string& method, const std::string& path,
                         TScriptedAnswer answer) {
  std::lock_guard<std::mutex> lock(impl_->Mutex);
  impl_->Answers[{method, path}] = std::move(answer);
}

void TTestServer::SetHandler(THandler handler) {
  std::lock_guard<std::mutex> lock(impl_->Mutex);
  impl_->Handler = std::move(handler);
}

// Returns a copy, because workers may add to the list as soon as the lock is released.
std::vector<TRecordedRequest> TTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->Mutex);
  return impl_->Requests;
}

size_t TTestServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(impl_->Mutex);
  return impl_->Requests.size();
}

// Counts from the server's start, not from this call: a test that waits for a further request must
// ask for the old count plus one.
bool TTestServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->Mutex);
  return impl_->Changed.wait_for(lock, timeout, [&] { return impl_->Requests.size() >= count; });
}

size_t TTestServer::StalledCount() const {
  std::lock_guard<std::mutex> lock(impl_->Mutex);
  return impl_->Stalled;
}

// Looks at the answers held at this moment, a number that falls again after a release.
bool TTestServer::WaitForStalled(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->Mutex);
  return impl_->Changed.wait_for(lock, timeout, [&] { return impl_->Stalled >= count; });
}

void TTestServer::ReleaseStalls() {
  std::lock_guard<std::mutex> lock(impl_->Mutex);
  // Requests recorded from now on take the new number and hold again: one released by the step
  // from 0 to 1 goes on, while one recorded afterwards waits for 2.
  ++impl_->ReleaseGeneration;
  impl_->Changed.notify_all();
}

std::vector<std::string> TTestServer::ServerNames() const {
  std::lock_guard<std::mutex> lock(impl_->Mutex);
  return impl_->ServerNames;
}

size_t TTestServer::FailedHandshakes() const {
  std::lock_guard<std::mutex> lock(impl_->Mutex);
  return impl_->FailedHandshakes;
}

// Counted on accept, so connections whose TLS handshake fails later are included.
size_t TTestServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(impl_->Mutex);
  return impl_->Connections;
}

void TTestServer::Stop() {
  impl_->Stop();
}

} // namespace orvani::test
