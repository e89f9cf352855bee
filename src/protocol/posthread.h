// TPosThread: the one long-lived lookup thread that asks the rendering server which link lies at
// a point of the page picture. Only the newest position is kept, so the server sees at most one
// lookup at a time and a burst of pointer moves costs one further lookup.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/httpclient.h"
#include "platform/os/threads.h"
#include "protocol/geometry.h"

namespace orvani {

// The largest position lookup answer read (two short lines); a larger one reports no link.
inline constexpr int64_t kMaxPosAnswerBytes = 256 * 1024;

class TPosThread : public TThread {
public:
  // Keeps baseUrl and token for its whole life.
  TPosThread(std::string baseUrl, std::string token);
  ~TPosThread() override;

  // GUI thread: the newest position and the map path of the page it lies on, handed over
  // together under the position lock; wakes the thread.
  void SetMousePos(TPoint point, const std::string& mapPath);
  TPoint GetMousePos();

  const std::string BaseURL;
  const std::string Token;
  // The last reported link; written before the delivery, read by the receiver during it.
  std::string Link;
  TRect LinkRect;

protected:
  void Execute() override;
  // Wakes a waiting thread and ends a lookup in progress at once.
  void TerminatedSet() override;

private:
  void LookUp(TPoint point, const std::string& mapPath);
  void DoGetNewPos();

  std::mutex positionLock_;
  TPoint mousePos_;
  std::string mapPath_;
  TEvent wakeUp_{false, false};
  std::mutex clientMutex_;
  std::unique_ptr<THttpClient> client_; // the lookup in progress, if any
};

// The receiver of reported links, set by the main window before every lookup; runs in the GUI
// thread.
extern std::function<void(const std::string& link, const TRect& rect)> OnGotPosition;

// GUI thread: creates the lookup thread on first use (with the current OrvaniBaseURL and
// OrvaniServerToken) and hands it the position and the map path of the page shown.
void NewPosThread(TPoint point, const std::string& mapPath);

// GUI thread: ends the link-at-position lookup thread (not the page fetch), if any, waits for it
// (running the GUI queue meanwhile, so that a delivery in progress can finish) and releases it.
void KillThread();

} // namespace orvani
