// Worker threads, events and the millisecond tick counter that every background job of the
// program is built on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <pthread.h>

namespace orvani {

// Milliseconds since an arbitrary start, as a 32-bit counter that wraps after about 49.7 days.
uint32_t GetTickCount();

// Elapsed time between two tick counts, taken as a signed 64-bit difference: negative when the
// counter wrapped between the two readings.
inline int64_t TickDiff(uint32_t start, uint32_t now) {
  return static_cast<int64_t>(now) - static_cast<int64_t>(start);
}

// Sleeps the calling thread.
void SleepMs(uint32_t ms);

enum class TWaitResult { Signaled, Timeout };

// An event with manual or automatic reset. An automatic-reset event releases one waiter and
// clears itself; a manual-reset event stays set until ResetEvent.
class TEvent {
public:
  TEvent(bool manualReset, bool initialState);
  void SetEvent();
  void ResetEvent();
  // Waits until the event is set; timeoutMs of kInfinite waits without a time-out.
  TWaitResult WaitFor(uint32_t timeoutMs);
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool manualReset_;
  bool state_;
};

// A worker thread with a 4 MiB stack. It is created suspended; Start runs Execute in the new
// thread. Terminate only sets the terminate flag (and calls TerminatedSet so a subclass can wake
// itself); Execute is expected to look at Terminated and end. Finished becomes true after Execute
// has returned. With FreeOnTerminate set before the end, the thread deletes itself when it ends;
// such a thread must not be touched afterwards by anyone.
//
// An error that escapes Execute is written as one line to standard output; the thread then ends
// normally. Waiting in the GUI thread (WaitFor, the destructor) keeps running the GUI call queue,
// so a worker that is handing over its result can finish.
class TThread {
public:
  static constexpr size_t kStackSize = 4 * 1024 * 1024;

  TThread();
  // Waits for a started thread that has not ended yet. By then the subclass part is already gone,
  // so an Execute that still uses it must have ended before: a subclass stops its thread in its
  // own destructor (Terminate, WaitFor), or the owner does before deleting it.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Creates the system thread and runs Execute in it. Throws std::system_error when the thread
  // cannot be made, std::logic_error when it was started before.
  void Start();
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  bool Finished() const { return finished_.load(); }
  // Blocks until Execute has returned; a thread that was never started returns at once. Must not
  // be called by the thread inside Execute (std::logic_error), nor by others for a
  // free-on-terminate thread; in the destructors of a thread deleting itself it returns at once.
  void WaitFor();
  // Asks the thread to delete itself when it ends. When it has already ended, it is deleted now.
  void SetFreeOnTerminate();

protected:
  virtual void Execute() = 0;
  virtual void TerminatedSet() {}
  // Runs fn in the GUI thread and waits until it has returned (see guiqueue.h). False when the
  // GUI loop has ended and fn did not run.
  bool Synchronize(const std::function<void()>& fn);

private:
  static void* Entry(void* self);
  void Run();

  pthread_t handle_{};
  std::atomic<bool> started_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  // Guards the end of the thread: finished_ turning true, freeOnTerminate_, joined_ and handle_.
  std::mutex endMutex_;
  std::condition_variable endCond_;
  bool freeOnTerminate_ = false;
  bool joined_ = false;
};

} // namespace orvani
