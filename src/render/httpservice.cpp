/*
 * Carries each request from libmicrohttpd's polling thread to a worker and its answer back. The
 * URI callback makes a TExchange, the first Access call checks the head and asks the routes, later
 * calls gather the body, and the last one suspends the connection and schedules the exchange.
 * Workers run the handler outside the lock, while a watcher thread polls the suspended sockets for
 * hang-ups. Workers, watcher and Stop all answer through DeliverLocked, where the first answer
 * wins. One mutex guards the queues and the answered and running marks, and Stop must come before
 * the workers are joined.
 */
#include "render/httpservice.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace orvani::render {

namespace {

using TClock = std::chrono::steady_clock;

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters: std::tolower is undefined for negative values, which a plain char
           // above 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A null address or a family other than IPv4 and IPv6 gives "", because text starts out empty and
// only those two branches fill it.
std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address == nullptr) {
    return "";
  }
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  }
  std::string result = text;
  // The dot tells a mapped IPv4 address from an IPv6 one that merely starts alike; the 7
  // characters erased are "::ffff:", so that a client has the same text whichever kind of socket
  // it came in on.
  if (result.starts_with("::ffff:") && result.find('.') != std::string::npos) {
    result.erase(0, 7); // an IPv4 client on a dual-stack socket
  }
  return result;
}

using TStream = std::function<long(uint64_t, char*, size_t)>;

// MHD's reader callback for a streamed answer; cls is the heap copy of the Stream function made in
// QueueAnswer. Zero counts as a failure like -1 does, since MHD would take a returned 0 as
// "nothing yet" and ask again. The end needs no signal, because the response was created with its
// full size.
ssize_t ReadStream(void* cls, uint64_t pos, char* buffer, size_t room) {
  const long got = (*static_cast<TStream*>(cls))(pos, buffer, room);
  return got > 0 ? static_cast<ssize_t>(got) : MHD_CONTENT_READER_END_WITH_ERROR;
}

// MHD calls this once the response is no longer used, which releases whatever the Stream function
// had captured.
void FreeStream(void* cls) {
  delete static_cast<TStream*>(cls);
}

// Queues the answer on the connection; MHD copies or owns what it needs.
void QueueAnswer(MHD_Connection* connection, THttpResponse&& answer) {
  MHD_Response* response = nullptr;
  if (answer.Stream) {
    response =
        MHD_create_response_from_callback(answer.StreamSize, 64 * 1024, &ReadStream,
                                          new TStream(std::move(answer.Stream)), &FreeStream);
  } else {
    // The copy is needed because answer.Body dies with the caller's object, while MHD may still be
    // sending after this function has returned.
    response = MHD_create_response_from_buffer(answer.Body.size(), answer.Body.data(),
                                               MHD_RESPMEM_MUST_COPY);
  }
  if (response == nullptr) {
    std::cout << "orvani-render: http: no memory for an answer" << std::endl;
    return;
  }
  MHD_add_response_header(response, "Content-Type", answer.ContentType.c_str());
  for (const auto& [name, value] : answer.Headers) {
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  MHD_queue_response(connection, static_cast<unsigned>(answer.Status), response);
  // Gives up only our own reference; the queued response keeps another until it has been sent.
  MHD_destroy_response(response);
}

} // namespace

std::string THttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : Headers) {
    if (SameName(n, name)) {
      return v;
    }
  }
  return "";
}

THttpResponse THttpResponse::Text(int status, std::string body) {
  THttpResponse response;
  response.Status = status;
  response.Body = std::move(body);
  return response;
}

// One request, from its first line to its answer. MHD keeps a pointer to a shared_ptr of it
// for the request; queued jobs hold their own.
struct TExchange {
  THttpRequest Request;
  MHD_Connection* Connection = nullptr;
  // Set when the URI callback makes the exchange, so RequestSeconds counts from the request line
  // and not from the first byte of the body.
  TClock::time_point Begun = TClock::now();
  // False until the first Access call, which is how Access tells the call for the head from those
  // for the body.
  bool Admitted = false;
  size_t MaxBody = 0;
  // The queue key given by Admit; empty for a request that waits in no queue of its own.
  std::string Key;
  int Fd = -1; // the connection's socket, watched for the client hanging up
  // Guarded by the service's lock: set once the answer is queued (by a worker, by Stop or on a
  // hang-up), and once a worker has taken the request.
  bool Answered = false;
  // Tells DropHungUpLocked that the exchange has left its queue, so there is nothing to take out
  // of Waiting.
  bool Running = false;
};
using TExchangePtr = std::shared_ptr<TExchange>;

struct THttpService::Impl {
  Impl(THttpRoutes& routes, THttpLimits limits) : Routes(routes), Limits(limits) {}

  // An entry exists as long as one request of the key is in ReadyJobs or with a worker, and
  // Running is true all that time. Waiting holds the later ones in order of arrival.
  struct TKeyQueue {
    bool Running = false;
    std::deque<TExchangePtr> Waiting;
  };

  // Held by reference and called from the polling thread, the workers and Stop, so the routes must
  // outlive the service and stand calls from several threads at once.
  THttpRoutes& Routes;
  const THttpLimits Limits;
  MHD_Daemon* Daemon = nullptr;

  // Guards ReadyJobs, Queues, Suspended, KeylessWaiting and Stopping, and the Answered and Running
  // marks of each exchange. Handlers run without it.
  mutable std::mutex Mutex;
  std::condition_variable Ready;
  // What a worker may take now: requests without a key, and at most one request of each key.
  std::deque<TExchangePtr> ReadyJobs;
  std::map<std::string, TKeyQueue> Queues;
  std::set<TExchangePtr> Suspended; // waiting or running, not yet answered
  // How many exchanges in ReadyJobs have no key. One whose client hung up still counts until a
  // worker takes it out.
  size_t KeylessWaiting = 0;
  bool Stopping = false;
  std::vector<std::thread> Workers;
  std::condition_variable WatcherWake;
  std::thread Watcher;

  // Answers a suspended exchange once; later answers for it are dropped. Called with Mutex held.
  void DeliverLocked(const TExchangePtr& exchange, THttpResponse&& answer) {
    // Must come first: once an exchange is answered its connection is resumed and may be gone, so
    // Connection must not be used again.
    if (exchange->Answered) {
      return;
    }
    exchange->Answered = true;
    Suspended.erase(exchange);
    // Queued before the resume: a connection resumed without an answer would have Access called
    // for it again and be scheduled a second time.
    QueueAnswer(exchange->Connection, std::move(answer));
    MHD_resume_connection(exchange->Connection);
  }

  // Puts a whole request in its queue, or answers it busy.
  void Schedule(const TExchangePtr& exchange) {
    // Suspended before the exchange becomes visible to others, since a worker could otherwise
    // answer and resume a connection that is not yet suspended.
    MHD_suspend_connection(exchange->Connection);
    std::lock_guard<std::mutex> lock(Mutex);
    Suspended.insert(exchange);
    if (Stopping) {
      // Refuse runs with Mutex held here, as it does for Busy below and in Stop, so an
      // implementation must not call back into Pending, which takes the same lock.
      DeliverLocked(exchange, Routes.Refuse(THttpRefusal::Stopping, exchange->Request));
      return;
    }
    if (exchange->Key.empty()) {
      if (KeylessWaiting >= static_cast<size_t>(Limits.WaitingKeyless)) {
        DeliverLocked(exchange, Routes.Refuse(THttpRefusal::Busy, exchange->Request));
        return;
      }
      ++KeylessWaiting;
      ReadyJobs.push_back(exchange);
    } else {
      // With WaitingPerKey at 4, a key's first request goes to ReadyJobs, the next four wait here,
      // and a sixth is refused as busy. Waiting requests wake no worker; NextOfKeyLocked moves
      // them on when their turn comes.
      TKeyQueue& queue = Queues[exchange->Key];
      if (!queue.Running) {
        queue.Running = true;
        ReadyJobs.push_back(exchange);
      } else if (queue.Waiting.size() < static_cast<size_t>(Limits.WaitingPerKey)) {
        queue.Waiting.push_back(exchange);
        return;
      } else {
        DeliverLocked(exchange, Routes.Refuse(THttpRefusal::Busy, exchange->Request));
        return;
      }
    }
    Ready.notify_one();
  }

  void WorkLoop() {
    std::unique_lock<std::mutex> lock(Mutex);
    while (true) {
      // Stopping alone does not end a worker: it returns only when ReadyJobs is empty too, so jobs
      // still listed are taken first. Stop empties the list itself.
      Ready.wait(lock, [this] { return Stopping || !ReadyJobs.empty(); });
      if (ReadyJobs.empty()) {
        return; // stopping
      }
      TExchangePtr job = ReadyJobs.front();
      ReadyJobs.pop_front();
      if (job->Key.empty()) {
        --KeylessWaiting;
      }
      job->Running = true;
      // An exchange whose client hung up while it was in ReadyJobs is already answered. Its
      // handler is skipped, but its key must still be passed on below, or the key's waiting
      // requests would never run.
      if (!job->Answered) {
        lock.unlock();
        // Reading the request without the lock works because nothing changes it after Schedule
        // except the HungUp flag, which is atomic.
        THttpResponse answer = RunHandler(job->Request);
        lock.lock();
        DeliverLocked(job, std::move(answer));
      }
      if (!job->Key.empty()) {
        NextOfKeyLocked(job->Key);
      }
    }
  }

  // While a request waits or runs its connection is suspended, so MHD does not read it: the
  // socket itself tells when the client has closed it (or its sending side, which a client
  // waiting for its answer does not do).
  void WatchLoop() {
    std::unique_lock<std::mutex> lock(Mutex);
    while (!WatcherWake.wait_for(lock, std::chrono::milliseconds(Limits.HangupPollMs),
                                 [this] { return Stopping; })) {
      DropHungUpLocked();
    }
  }

  // Runs with Mutex held, so the poll has a zero time-out and only samples the sockets. Matches
  // are first copied to watched, because DeliverLocked erases from Suspended and would upset a
  // loop over it.
  void DropHungUpLocked() {
    std::vector<TExchangePtr> watched;
    std::vector<pollfd> sockets;
    for (const TExchangePtr& exchange : Suspended) {
      if (exchange->Fd >= 0) {
        watched.push_back(exchange);
        sockets.push_back({exchange->Fd, POLLRDHUP, 0});
      }
    }
    if (sockets.empty() || ::poll(sockets.data(), sockets.size(), 0) <= 0) {
      return;
    }
    for (size_t i = 0; i < sockets.size(); ++i) {
      // POLLHUP and POLLERR are reported without being asked for; only POLLRDHUP had to be
      // requested.
      if ((sockets[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0) {
        continue;
      }
      const TExchangePtr& exchange = watched[i];
      exchange->Request.HungUp->store(true);
      // Taking the exchange out of Waiting frees its place for another request of the key at once.
      // If it is in ReadyJobs instead, the erase finds nothing and a worker discards it later.
      if (!exchange->Running && !exchange->Key.empty()) {
        auto queue = Queues.find(exchange->Key);
        if (queue != Queues.end()) {
          std::erase(queue->second.Waiting, exchange);
        }
      }
      // Nobody reads this answer; queuing it lets MHD close the connection now. A running
      // handler goes on (it may end early on ClientGone) and its answer is dropped.
      DeliverLocked(exchange, THttpResponse::Text(499, "The client closed its connection\n"));
    }
  }

  // A std::exception from the handler becomes a 500, so the worker lives on to deliver an answer
  // and hand the key to its next request.
  THttpResponse RunHandler(const THttpRequest& request) {
    try {
      return Routes.Handle(request);
    } catch (const std::exception& e) {
      std::cout << "orvani-render: http: " << request.Path << ": " << e.what() << std::endl;
      return THttpResponse::Text(500, std::string("Internal error: ") + e.what() + "\n");
    }
  }

  void NextOfKeyLocked(const std::string& key) {
    auto it = Queues.find(key);
    // Stop has cleared the queues while this job was running.
    if (it == Queues.end()) {
      return;
    }
    if (it->second.Waiting.empty()) {
      // Dropping the entry of an idle key keeps the map from growing with every client ever seen.
      Queues.erase(it);
      return;
    }
    // The next request joins at the back, so a key with many requests takes turns with the others.
    // Running stays true over the handover, which keeps new arrivals of the key behind those
    // waiting.
    ReadyJobs.push_back(it->second.Waiting.front());
    it->second.Waiting.pop_front();
    Ready.notify_one();
  }

  // The first call for a request: its head is complete.
  MHD_Result Begin(const TExchangePtr& exchange, MHD_Connection* connection, const char* method) {
    // Runs on the polling thread. The service's own limits are checked before Admit, so the routes
    // only see heads within them. Each refusal returns MHD_YES because an answer has been queued;
    // MHD_NO would close the connection without sending it.
    THttpRequest& request = exchange->Request;
    exchange->Connection = connection;
    exchange->Admitted = true;
    if (const MHD_ConnectionInfo* fd =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
      exchange->Fd = fd->connect_fd;
    }
    request.Method = method;
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    request.RemoteAddress = info ? AddressText(info->client_addr) : "";
    const int count = MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* name, const char* value) {
          static_cast<THttpRequest*>(cls)->Headers.emplace_back(name, value ? value : "");
          return MHD_YES;
        },
        &request);
    const MHD_ConnectionInfo* size =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    if (size != nullptr && size->header_size > Limits.MaxHeaderBytes) {
      QueueAnswer(connection, THttpResponse::Text(431, "The request's header is too large\n"));
      return MHD_YES;
    }
    if (count > Limits.MaxHeaders) {
      QueueAnswer(connection, THttpResponse::Text(431, "Too many header lines\n"));
      return MHD_YES;
    }
    if (std::find(Limits.Methods.begin(), Limits.Methods.end(), request.Method) ==
        Limits.Methods.end()) {
      THttpResponse refused = THttpResponse::Text(405, "Method not allowed\n");
      std::string allow;
      for (const std::string& m : Limits.Methods) {
        // The default methods give "GET, HEAD, POST".
        allow += (allow.empty() ? "" : ", ") + m;
      }
      refused.Headers.emplace_back("Allow", allow);
      QueueAnswer(connection, std::move(refused));
      return MHD_YES;
    }
    THttpAdmission admission = Routes.Admit(request);
    if (admission.Answer) {
      QueueAnswer(connection, std::move(*admission.Answer));
      return MHD_YES;
    }
    exchange->MaxBody = admission.MaxBody;
    exchange->Key = std::move(admission.QueueKey);
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
    // A number too large for strtoull comes back as its maximum and is refused as well. A chunked
    // body has no length here, so Access counts its bytes as they arrive.
    if (length != nullptr && std::strtoull(length, nullptr, 10) > exchange->MaxBody) {
      QueueAnswer(connection, Routes.Refuse(THttpRefusal::BodyTooLarge, request));
    }
    return MHD_YES;
  }

  MHD_Result Access(MHD_Connection* connection, const char* method, const char* upload,
                    size_t* uploadSize, void** cls) {
    // MHD calls this once for the head, then for each piece of the body, and last with no data
    // when the request is whole; only that last call schedules it.
    auto* holder = static_cast<TExchangePtr*>(*cls);
    if (holder == nullptr) {
      return MHD_NO; // every request gets its exchange from the URI callback
    }
    const TExchangePtr& exchange = *holder;
    if (!exchange->Admitted) {
      return Begin(exchange, connection, method);
    }
    if (*uploadSize > 0) {
      // An answer cannot be queued while a body arrives: a body over its limit, or one that
      // takes too long, ends the connection. A body with a length over the limit was answered
      // before it began.
      const size_t size = *uploadSize;
      *uploadSize = 0;
      // A body of exactly MaxBody bytes still passes. The time is checked only when a piece
      // arrives; a connection that falls silent is left to the idle time-out.
      if (exchange->Request.Body.size() + size > exchange->MaxBody ||
          TClock::now() - exchange->Begun > std::chrono::seconds(Limits.RequestSeconds)) {
        return MHD_NO;
      }
      exchange->Request.Body.append(upload, size);
      return MHD_YES;
    }
    Schedule(exchange);
    return MHD_YES;
  }

  // The raw target of a request, before MHD splits it: path and query as sent.
  static void* BeginRequest(void*, const char* uri, MHD_Connection*) {
    // The returned pointer becomes the request's *cls in Access and EndRequest. "/a?b=1" gives the
    // path "/a" and the query "b=1"; without a "?" the whole target is the path.
    auto exchange = std::make_shared<TExchange>();
    const std::string target = uri ? uri : "";
    const size_t q = target.find('?');
    exchange->Request.Path = target.substr(0, q);
    exchange->Request.Query = q == std::string::npos ? "" : target.substr(q + 1);
    return new TExchangePtr(std::move(exchange));
  }

  static void EndRequest(void*, MHD_Connection*, void** cls, MHD_RequestTerminationCode) {
    // Frees only MHD's own shared_ptr; a worker still running the handler keeps the exchange alive
    // through its copy.
    delete static_cast<TExchangePtr*>(*cls);
    *cls = nullptr;
  }

  static void Connected(void*, MHD_Connection* connection, void**,
                        MHD_ConnectionNotificationCode code) {
    if (code != MHD_CONNECTION_NOTIFY_STARTED) {
      return;
    }
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info != nullptr) {
      // Answers are written whole at once; waiting for more to fill a segment only delays them.
      const int on = 1;
      // The result is ignored on purpose: a socket that is not TCP, such as one of a socket pair,
      // refuses the option and works without it.
      setsockopt(info->connect_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
  }

  void Start(int listenFd);
  void Stop();
};

void THttpService::Impl::Start(int listenFd) {
  auto access = [](void* cls, MHD_Connection* connection, const char*, const char* method,
                   const char*, const char* upload, size_t* uploadSize, void** requestCls) {
    return static_cast<Impl*>(cls)->Access(connection, method, upload, uploadSize, requestCls);
  };
  // Paths and queries stay as sent; the routes read them with their own rules.
  auto keepEscapes = [](void*, MHD_Connection*, char* text) { return std::strlen(text); };
  // A negative listenFd starts a daemon that accepts nothing by itself and serves only connections
  // given to AdoptConnection.
  const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME |
                         (listenFd < 0 ? MHD_USE_NO_LISTEN_SOCKET : 0);
  // MHD's option items carry function pointers as integers, with the callback's first argument in
  // the third field. The connection memory is larger than MaxHeaderBytes (32768 + 16384 = 49152 by
  // default), so that a header somewhat over the limit still fits and gets the 431 from Begin.
  auto pointer = [](auto f) { return reinterpret_cast<intptr_t>(f); };
  std::vector<MHD_OptionItem> options = {
      {MHD_OPTION_CONNECTION_LIMIT, Limits.MaxConnections, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, Limits.MaxConnectionsPerAddress, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, Limits.IdleSeconds, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(Limits.MaxHeaderBytes + 16384),
       nullptr},
      {MHD_OPTION_URI_LOG_CALLBACK, pointer(&Impl::BeginRequest), this},
      {MHD_OPTION_NOTIFY_COMPLETED, pointer(&Impl::EndRequest), this},
      {MHD_OPTION_NOTIFY_CONNECTION, pointer(&Impl::Connected), this},
      {MHD_OPTION_UNESCAPE_CALLBACK, pointer(+keepEscapes), this},
  };
  if (listenFd >= 0) {
    options.push_back({MHD_OPTION_LISTEN_SOCKET, listenFd, nullptr});
  }
  options.push_back({MHD_OPTION_END, 0, nullptr});
  Daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, access, this, MHD_OPTION_ARRAY,
                            options.data(), MHD_OPTION_END);
  if (Daemon == nullptr) {
    if (listenFd >= 0) {
      ::close(listenFd);
    }
    throw std::runtime_error("The HTTP server could not start");
  }
  // Threads start only after the daemon has: if the constructor threw with a joinable thread in
  // place, destroying that thread would end the process. Requests arriving before the workers
  // exist simply wait in ReadyJobs.
  for (int i = 0; i < Limits.Workers; ++i) {
    Workers.emplace_back([this] { WorkLoop(); });
  }
  Watcher = std::thread([this] { WatchLoop(); });
}

void THttpService::Impl::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  if (Daemon == nullptr) {
    return;
  }
  const MHD_socket listening = MHD_quiesce_daemon(Daemon);
  if (listening != MHD_INVALID_SOCKET) {
    ::close(listening);
  }
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Stopping = true;
    // A copy, since DeliverLocked erases from Suspended. Once Stopping is set Schedule refuses
    // newcomers, so no connection stays suspended, which MHD requires before the daemon is
    // stopped.
    const std::vector<TExchangePtr> open(Suspended.begin(), Suspended.end());
    for (const TExchangePtr& exchange : open) {
      DeliverLocked(exchange, Routes.Refuse(THttpRefusal::Stopping, exchange->Request));
    }
    ReadyJobs.clear();
    // Reset together with ReadyJobs, whose keyless entries it counts; jobs already with a worker
    // were subtracted when taken.
    KeylessWaiting = 0;
    Queues.clear();
  }
  Ready.notify_all();
  WatcherWake.notify_all();
  if (Watcher.joinable()) {
    Watcher.join(); // before MHD closes the sockets it watches
  }
  // The answers just queued get a moment to be written before every connection is closed.
  const auto deadline = TClock::now() + std::chrono::seconds(1);
  while (TClock::now() < deadline) {
    const MHD_DaemonInfo* info = MHD_get_daemon_info(Daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    if (info == nullptr || info->num_connections == 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  MHD_stop_daemon(Daemon);
  Daemon = nullptr;
}

THttpService::THttpService(int listenFd, THttpRoutes& routes, THttpLimits limits)
    : impl_(std::make_unique<Impl>(routes, limits)) {
  impl_->Start(listenFd);
}

// Stop answers the clients quickly, but joining waits for handlers still running, so destruction
// can take as long as the slowest of them.
THttpService::~THttpService() {
  Stop();
  JoinWorkers();
}

void THttpService::AdoptConnection(int fd) {
  // Adopted connections all bear the loopback address, so they count together against
  // MaxConnectionsPerAddress.
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (impl_->Daemon == nullptr ||
      MHD_add_connection(impl_->Daemon, fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) !=
          MHD_YES) {
    ::close(fd);
  }
}

void THttpService::Stop() {
  impl_->Stop();
}

void THttpService::JoinWorkers() {
  {
    // Set under the lock so that a worker between testing the condition and going to sleep cannot
    // miss the wake-up.
    std::lock_guard<std::mutex> lock(impl_->Mutex);
    impl_->Stopping = true;
  }
  impl_->Ready.notify_all();
  for (std::thread& worker : impl_->Workers) {
    worker.join();
  }
  // With the list empty, a later call has nothing to join.
  impl_->Workers.clear();
}

size_t THttpService::Pending() const {
  std::lock_guard<std::mutex> lock(impl_->Mutex);
  // Counts unanswered exchanges, so a handler still running after its client hung up or after Stop
  // is not included.
  return impl_->Suspended.size();
}

int ListenOn(const std::string& address, int port) {
  addrinfo hints{};
  // Numeric host and port only, so no name lookup can delay the start.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    throw std::runtime_error("Cannot listen on " + address + ": not a numeric address");
  }
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  // The chain ends at the first call that fails, so errno belongs to that call. SO_REUSEADDR lets
  // a restarted server bind while old connections of the port linger.
  bool ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 512) == 0;
  // Saved at once, because freeaddrinfo and close may change errno before the message is built.
  const int error = errno;
  freeaddrinfo(found);
  if (!ok) {
    if (fd >= 0) {
      ::close(fd);
    }
    throw std::runtime_error("Cannot listen on " + address + " port " + service + ": " +
                             std::strerror(error));
  }
  return fd;
}

// Tells which port was picked when ListenOn was given 0; -1 when the socket's address cannot be
// read. The port is stored in network byte order, hence ntohs.
int BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return -1;
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  }
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

} // namespace orvani::render
