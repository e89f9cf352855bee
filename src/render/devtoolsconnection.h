// One DevTools protocol connection over a pair of pipes, as Chromium's --remote-debugging-pipe
// speaks it: JSON messages, each ended by a NUL byte. Commands are answered by id; events are
// handed to the listener of their session ("" is the browser's own session).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace orvani::render {

using TJson = nlohmann::json;

// A command that failed: Chromium's error message, a time-out, or the browser gone.
class TDevToolsError : public std::runtime_error {
public:
  explicit TDevToolsError(const std::string& message, bool browserGone = false,
                          bool timedOut = false)
      : std::runtime_error(message), BrowserGone(browserGone), TimedOut(timedOut) {}
  bool BrowserGone;
  bool TimedOut; // no answer came in time
};

class TDevToolsConnection {
public:
  // Takes over both file descriptors: commands are written to writeFd, messages read from readFd.
  TDevToolsConnection(int writeFd, int readFd);
  ~TDevToolsConnection();
  TDevToolsConnection(const TDevToolsConnection&) = delete;
  TDevToolsConnection& operator=(const TDevToolsConnection&) = delete;

  // Sends a command and waits for its answer's "result". Raises TDevToolsError on an error
  // answer, when the time is up, when giveUp (asked every 100 ms) says so, or when the browser
  // has gone.
  TJson Call(const std::string& method, const TJson& params = TJson::object(),
             const std::string& sessionId = "",
             std::chrono::milliseconds timeout = std::chrono::seconds(30),
             const std::function<bool()>& giveUp = {});

  // Sends a command without waiting for its answer; for listeners, which must not wait. A
  // browser that has gone is ignored here (the next Call reports it).
  void Send(const std::string& method, const TJson& params, const std::string& sessionId);

  // Events of one session go to its listener, on the reading thread: keep it short.
  using TListener = std::function<void(const std::string& method, const TJson& params)>;
  void Listen(const std::string& sessionId, TListener listener);
  // After it returns the session's listener is not running and will not be called again.
  void StopListening(const std::string& sessionId);
  // Called once, on the reading thread, when the other end has closed, before the calls still
  // waiting for an answer are failed.
  void OnClosed(std::function<void()> handler);

  bool Closed() const;
  // The session's target has gone (its renderer crashed): calls waiting on it, and later ones
  // that get no answer, fail at once instead of at their time-out.
  void EndSession(const std::string& sessionId);

private:
  long Write(const std::string& method, const TJson& params, const std::string& sessionId,
             bool wait);
  void ReadLoop();
  void Dispatch(const std::string& message);

  int writeFd_;
  int readFd_;
  mutable std::mutex mutex_;
  std::mutex writeMutex_;
  std::mutex dispatchMutex_; // held while a listener runs
  std::condition_variable answered_;
  long nextId_ = 1;
  std::set<long> waiting_; // ids of commands whose caller still waits
  std::map<long, TJson> answers_;
  std::map<std::string, TListener> listeners_;
  std::set<std::string> endedSessions_;
  std::function<void()> onClosed_;
  bool closed_ = false;
  std::thread reader_;
};

} // namespace orvani::render
