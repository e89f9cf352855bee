// Worker threads on pthreads, events on a condition variable, and the monotonic tick counter.
#include "platform/os/threads.h"

#include "platform/os/guiqueue.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace orvani {

namespace {

// How long the GUI thread waits for a call in one round while it waits for a worker to end.
constexpr uint32_t kGuiWaitRoundMs = 10;

void WriteLine(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

} // namespace

uint32_t GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms); // wraps after about 49.7 days, as intended
}

void SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// --- TEvent ---------------------------------------------------------------------------------

TEvent::TEvent(bool manualReset, bool initialState)
    : manualReset_(manualReset), state_(initialState) {}

void TEvent::SetEvent() {
  // Notifying under the lock keeps the condition alive for the notify even when a released
  // waiter destroys the event at once.
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = true;
  if (manualReset_) {
    cond_.notify_all();
  } else {
    cond_.notify_one();
  }
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = false;
}

TWaitResult TEvent::WaitFor(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto isSet = [this] { return state_; };
  if (timeoutMs == kInfinite) {
    cond_.wait(lock, isSet);
  } else if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet)) {
    return TWaitResult::Timeout;
  }
  if (!manualReset_) {
    state_ = false;
  }
  return TWaitResult::Signaled;
}

// --- TThread --------------------------------------------------------------------------------

TThread::TThread() = default;

TThread::~TThread() {
  bool running;
  bool self = false;
  {
    std::lock_guard<std::mutex> lock(endMutex_);
    running = started_.load() && !joined_;
    if (running) {
      self = pthread_equal(handle_, pthread_self()) != 0;
    }
  }
  if (!running) {
    return;
  }
  if (self) {
    // Deleted from its own Execute: nobody can join it any more.
    pthread_detach(handle_);
  } else {
    WaitFor();
  }
}

void TThread::Start() {
  std::lock_guard<std::mutex> lock(endMutex_);
  if (started_.load()) {
    throw std::logic_error("TThread::Start: the thread was started before");
  }
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    rc = pthread_attr_setstacksize(&attr, kStackSize);
    if (rc == 0) {
      rc = pthread_create(&handle_, &attr, &TThread::Entry, this);
    }
    pthread_attr_destroy(&attr);
  }
  if (rc != 0) {
    throw std::system_error(rc, std::generic_category(), "Cannot create a thread");
  }
  started_.store(true);
}

void* TThread::Entry(void* self) {
  static_cast<TThread*>(self)->Run();
  return nullptr;
}

void TThread::Run() {
  try {
    Execute();
  } catch (const std::exception& e) {
    WriteLine(std::string("Thread error: ") + e.what());
  } catch (...) {
    WriteLine("Thread error: unknown exception");
  }

  bool deleteSelf;
  {
    std::lock_guard<std::mutex> lock(endMutex_);
    finished_.store(true);
    deleteSelf = freeOnTerminate_;
    if (deleteSelf) {
      pthread_detach(pthread_self());
      joined_ = true; // nothing is left to join
    }
    endCond_.notify_all();
  }
  // Without free-on-terminate the owner may delete the object as soon as the lock is released;
  // it joins this thread first, and from here on the thread touches nothing of the object.
  if (deleteSelf) {
    delete this;
  }
}

void TThread::Terminate() {
  terminated_.store(true);
  TerminatedSet();
}

void TThread::WaitFor() {
  if (!started_.load()) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(endMutex_);
    if (joined_) {
      return; // also a thread deleting itself, whose subclass destructor waits for it
    }
    if (pthread_equal(handle_, pthread_self()) != 0) {
      throw std::logic_error("TThread::WaitFor called by the thread itself");
    }
  }
  if (IsGuiThread()) {
    // The worker may be waiting for the GUI thread to run its result call.
    while (!finished_.load()) {
      CheckSynchronize(kGuiWaitRoundMs);
    }
  }
  std::unique_lock<std::mutex> lock(endMutex_);
  endCond_.wait(lock, [this] { return finished_.load(); });
  if (!joined_) {
    pthread_join(handle_, nullptr);
    joined_ = true;
  }
}

void TThread::SetFreeOnTerminate() {
  bool deleteNow;
  {
    std::lock_guard<std::mutex> lock(endMutex_);
    deleteNow = finished_.load();
    if (!deleteNow) {
      freeOnTerminate_ = true;
    }
  }
  // When the flag was set, the thread may already be deleting itself: do not touch it.
  if (deleteNow) {
    delete this;
  }
}

bool TThread::Synchronize(const std::function<void()>& fn) {
  return orvani::Synchronize(fn);
}

} // namespace orvani
