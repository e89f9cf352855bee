// The process-wide queue of calls that workers hand to the GUI thread.
#include "platform/os/guiqueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace orvani {

namespace {

// One call waiting in the queue. It lives on the stack of the worker that waits for it.
struct TQueuedCall {
  const std::function<void()>* Fn = nullptr;
  bool Done = false; // ran, or dropped by CloseGuiQueue
  bool Ran = false;
  std::exception_ptr Error;
};

struct TGuiQueue {
  std::mutex Mutex;
  std::condition_variable Enqueued; // the GUI thread waits here for a first call
  std::condition_variable Finished; // workers wait here for their call to be done
  std::deque<TQueuedCall*> Calls;
  bool Closed = false;
  std::shared_ptr<const std::function<void()>> WakeUp;
};

TGuiQueue& Queue() {
  static TGuiQueue queue;
  return queue;
}

std::atomic<std::thread::id> guiThreadId{};

} // namespace

void SetGuiThread() {
  guiThreadId.store(std::this_thread::get_id());
}

bool IsGuiThread() {
  return guiThreadId.load() == std::this_thread::get_id();
}

void SetGuiWakeUp(std::function<void()> wake) {
  TGuiQueue& q = Queue();
  std::shared_ptr<const std::function<void()>> installed;
  if (wake) {
    installed = std::make_shared<const std::function<void()>>(std::move(wake));
  }
  std::lock_guard<std::mutex> lock(q.Mutex);
  q.WakeUp = std::move(installed);
}

bool Synchronize(const std::function<void()>& fn) {
  if (IsGuiThread()) {
    fn();
    return true;
  }
  TGuiQueue& q = Queue();
  TQueuedCall call;
  call.Fn = &fn;
  std::shared_ptr<const std::function<void()>> wake;
  {
    std::lock_guard<std::mutex> lock(q.Mutex);
    if (q.Closed) {
      return false;
    }
    q.Calls.push_back(&call);
    wake = q.WakeUp;
    q.Enqueued.notify_one();
  }
  // Called outside the lock: the wake function may take locks of the event loop.
  if (wake) {
    (*wake)();
  }
  std::unique_lock<std::mutex> lock(q.Mutex);
  q.Finished.wait(lock, [&call] { return call.Done; });
  if (call.Error) {
    std::rethrow_exception(call.Error);
  }
  return call.Ran;
}

bool CheckSynchronize(uint32_t timeoutMs) {
  if (!IsGuiThread()) {
    throw std::logic_error("CheckSynchronize called outside the GUI thread");
  }
  TGuiQueue& q = Queue();
  std::deque<TQueuedCall*> batch;
  {
    std::unique_lock<std::mutex> lock(q.Mutex);
    // Closed, the queue stays empty and the whole time-out passes: a GUI thread that waits for a
    // worker in rounds of CheckSynchronize does not spin.
    if (timeoutMs > 0) {
      q.Enqueued.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&q] { return !q.Calls.empty(); });
    }
    batch.swap(q.Calls);
  }
  // Calls enqueued while this batch runs wait for the next round, so that a busy worker cannot
  // keep the GUI thread in here.
  for (TQueuedCall* call : batch) {
    std::exception_ptr error;
    try {
      (*call->Fn)();
    } catch (...) {
      // Raised again in the worker that handed the call over.
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(q.Mutex);
    call->Ran = true;
    call->Error = error;
    call->Done = true;
    q.Finished.notify_all();
  }
  return !batch.empty();
}

void CloseGuiQueue() {
  TGuiQueue& q = Queue();
  std::lock_guard<std::mutex> lock(q.Mutex);
  q.Closed = true;
  for (TQueuedCall* call : q.Calls) {
    call->Done = true; // Ran stays false: the worker's Synchronize returns false
  }
  q.Calls.clear();
  q.Finished.notify_all();
}

void ReopenGuiQueue() {
  TGuiQueue& q = Queue();
  std::lock_guard<std::mutex> lock(q.Mutex);
  q.Closed = false;
}

} // namespace orvani
