/*
 * Sends DevTools commands over one pipe and reads answers and events from the other on a thread of
 * its own. Call notes its command's id in waiting_ and sleeps on answered_; the reading thread
 * cuts its input into messages, stores an awaited answer and wakes the callers, or runs the
 * session's listener. mutex_ guards this shared state, writeMutex_ keeps messages whole, and
 * dispatchMutex_ is held while a listener runs. Where mutex_ is held together with one of the
 * others, it is taken second.
 */
#include "render/devtoolsconnection.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace orvani::render {

namespace {

// How often a waiting call asks whether to give up.
constexpr auto kGiveUpSlice = std::chrono::milliseconds(100);

} // namespace

TDevToolsConnection::TDevToolsConnection(int writeFd, int readFd)
    : writeFd_(writeFd), readFd_(readFd) {
  reader_ = std::thread([this] { ReadLoop(); });
}

TDevToolsConnection::~TDevToolsConnection() {
  // Closing our write end makes Chromium close its end, which ends the reading thread; the
  // owner has ended the process before when it wants to be quick.
  ::close(writeFd_);
  // The join comes before readFd_ is closed, because the thread still reads from it. The
  // destructor must not run on the reading thread, which cannot join itself.
  if (reader_.joinable()) {
    reader_.join();
  }
  ::close(readFd_);
}

bool TDevToolsConnection::Closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

void TDevToolsConnection::Listen(const std::string& sessionId, TListener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listeners_[sessionId] = std::move(listener);
}

void TDevToolsConnection::StopListening(const std::string& sessionId) {
  {
    // mutex_ is released before dispatchMutex_ is taken: Dispatch nests them the other way round,
    // and the two could deadlock. A listener must not call this, as its own thread already holds
    // dispatchMutex_.
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.erase(sessionId);
  }
  // A listener call that has already begun ends before its owner may go away.
  std::lock_guard<std::mutex> dispatching(dispatchMutex_);
}

void TDevToolsConnection::OnClosed(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  onClosed_ = std::move(handler);
}

// Writes one command; its id. With wait, its answer is kept for Call. Raises TDevToolsError when
// the browser has gone.
long TDevToolsConnection::Write(const std::string& method, const TJson& params,
                                const std::string& sessionId, bool wait) {
  long id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
      throw TDevToolsError("The browser has ended", true);
    }
    id = nextId_++;
    if (wait) {
      // Registered before the command is written; an answer that came first would find no waiter
      // and be dropped.
      waiting_.insert(id);
    }
  }
  TJson message = {{"id", id}, {"method", method}, {"params", params}};
  if (!sessionId.empty()) {
    message["sessionId"] = sessionId;
  }
  std::string bytes = message.dump();
  bytes.push_back('\0');
  // Held until the whole message is out, since one write may take only a part: of 100000 bytes a
  // pipe may accept 65536, and the next turn sends the other 34464.
  std::lock_guard<std::mutex> lock(writeMutex_);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(writeFd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      std::lock_guard<std::mutex> stateLock(mutex_);
      waiting_.erase(id);
      throw TDevToolsError("The browser has ended", true);
    }
    done += static_cast<size_t>(n);
  }
  return id;
}

void TDevToolsConnection::Send(const std::string& method, const TJson& params,
                               const std::string& sessionId) {
  try {
    Write(method, params, sessionId, false);
  } catch (const TDevToolsError&) {
    // Reported by the next Call.
  }
}

TJson TDevToolsConnection::Call(const std::string& method, const TJson& params,
                                const std::string& sessionId, std::chrono::milliseconds timeout,
                                const std::function<bool()>& giveUp) {
  const long id = Write(method, params, sessionId, true);
  std::unique_lock<std::mutex> lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto done = [&] {
    return closed_ || answers_.find(id) != answers_.end() || endedSessions_.contains(sessionId);
  };
  bool gaveUp = false;
  // With giveUp the wait is cut into slices: a timeout of 250 ms wakes at about 100, 200 and 250
  // ms. giveUp is called with mutex_ held, so it must not use this connection.
  while (!answered_.wait_until(
      lock, giveUp ? std::min(deadline, std::chrono::steady_clock::now() + kGiveUpSlice) : deadline,
      done)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    if (giveUp()) {
      gaveUp = true;
      break;
    }
  }
  // Done under the same lock as the lookup, so an answer is either found now or dropped by
  // Dispatch later. One that has arrived wins over giving up or a closed pipe.
  waiting_.erase(id);
  auto it = answers_.find(id);
  if (it == answers_.end()) {
    if (gaveUp) {
      throw TDevToolsError(method + " was given up");
    }
    if (closed_) {
      throw TDevToolsError("The browser has ended", true);
    }
    if (endedSessions_.contains(sessionId)) {
      throw TDevToolsError(method + ": the page's renderer has ended");
    }
    throw TDevToolsError(method + " got no answer within " +
                             (timeout.count() % 1000 == 0
                                  ? std::to_string(timeout.count() / 1000) + " s"
                                  : std::to_string(timeout.count()) + " ms"),
                         false, true);
  }
  TJson answer = std::move(it->second);
  answers_.erase(it);
  lock.unlock();
  if (answer.contains("error")) {
    throw TDevToolsError(method + ": " + answer["error"].value("message", "failed"));
  }
  return answer.value("result", TJson::object());
}

void TDevToolsConnection::EndSession(const std::string& sessionId) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    endedSessions_.insert(sessionId);
  }
  answered_.notify_all();
}

void TDevToolsConnection::ReadLoop() {
  std::string pending;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(readFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    // If pending holds A, NUL, B, NUL, C, then A and B are dispatched, start ends at 4, and C
    // stays until a later read completes it.
    for (size_t end; (end = pending.find('\0', start)) != std::string::npos; start = end + 1) {
      Dispatch(pending.substr(start, end - start));
    }
    pending.erase(0, start);
  }
  std::function<void()> onClosed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Copied so that it runs without mutex_ and may itself call methods such as Closed.
    onClosed = onClosed_;
  }
  // The owner hears of the end before any waiting caller does, so that a caller who sees "browser
  // gone" can count on the owner knowing it too.
  if (onClosed) {
    onClosed();
  }
  answered_.notify_all();
}

void TDevToolsConnection::Dispatch(const std::string& text) {
  TJson message = TJson::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    return;
  }
  if (message.contains("id")) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // An id that is no integer becomes 0, which no command has, since ids start at 1.
      const long id = message["id"].is_number_integer() ? message["id"].get<long>() : 0;
      if (waiting_.count(id) == 0) {
        return; // its caller has given up
      }
      answers_[id] = std::move(message);
    }
    answered_.notify_all();
    return;
  }
  const std::string method = message.value("method", "");
  const std::string sessionId = message.value("sessionId", "");
  // Taken before the lookup, so that StopListening, having erased the listener, still waits for a
  // call that had already copied it.
  std::lock_guard<std::mutex> dispatching(dispatchMutex_);
  TListener listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = listeners_.find(sessionId);
    if (it == listeners_.end()) {
      return;
    }
    listener = it->second;
  }
  listener(method, message.value("params", TJson::object()));
}

} // namespace orvani::render
