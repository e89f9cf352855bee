// Worker threads, events and the tick counter.
#include "platform/os/threads.h"

#include "platform/os/guiqueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace orvani {
namespace {

constexpr uint32_t kLongMs = 10000; // upper bound for things that happen at once

// Waits until cond holds or kLongMs have passed; returns whether it holds.
template <typename Cond> bool WaitUntil(Cond cond) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// A thread that runs a given function and reports its own destruction.
class TFnThread : public TThread {
public:
  TFnThread(std::function<void(TFnThread&)> body, TEvent* destroyed = nullptr)
      : body_(std::move(body)), destroyed_(destroyed) {}
  ~TFnThread() override {
    WaitFor(); // body_ is ours: stop using it before it goes
    if (destroyed_) {
      destroyed_->SetEvent();
    }
  }
  using TThread::Synchronize;
  std::function<void()> OnTerminatedSet;

protected:
  void Execute() override { body_(*this); }
  void TerminatedSet() override {
    if (OnTerminatedSet) {
      OnTerminatedSet();
    }
  }

private:
  std::function<void(TFnThread&)> body_;
  TEvent* destroyed_;
};

TEST(ThreadTest, RunsOnAFourMiBStack) {
  size_t stackSize = 0;
  TFnThread thread([&](TFnThread&) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stackSize);
    pthread_attr_destroy(&attr);
  });
  thread.Start();
  thread.WaitFor();
  EXPECT_EQ(stackSize, TThread::kStackSize);
  EXPECT_EQ(TThread::kStackSize, 4u * 1024 * 1024);
}

TEST(ThreadTest, StaysSuspendedUntilStart) {
  TEvent ran(true, false);
  TFnThread thread([&](TFnThread&) { ran.SetEvent(); });
  thread.WaitFor(); // never started: returns at once
  EXPECT_EQ(ran.WaitFor(50), TWaitResult::Timeout);
  EXPECT_FALSE(thread.Finished());

  thread.Start();
  EXPECT_EQ(ran.WaitFor(kLongMs), TWaitResult::Signaled);
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  EXPECT_THROW(thread.Start(), std::logic_error);
}

TEST(ThreadTest, TerminateSetsTheFlagAndCallsTerminatedSet) {
  TEvent wake(false, false);
  TFnThread thread([&](TFnThread& self) {
    while (!self.Terminated()) {
      wake.WaitFor(TEvent::kInfinite);
    }
  });
  thread.OnTerminatedSet = [&] { wake.SetEvent(); };
  thread.Start();
  EXPECT_FALSE(thread.Terminated());
  thread.Terminate();
  EXPECT_TRUE(thread.Terminated());
  thread.WaitFor(); // ends only because TerminatedSet woke it
  EXPECT_TRUE(thread.Finished());
}

// Deleted while Execute still runs: the base destructor waits for Execute to end. Execute here
// uses nothing of the object once it is being destroyed, as the contract asks.
TEvent blockedStarted(true, false);
TEvent blockedDestroying(true, false);
TEvent blockedRelease(true, false);
std::atomic<bool> blockedEnded{false};

class TBlockedThread : public TThread {
public:
  ~TBlockedThread() override { blockedDestroying.SetEvent(); }

protected:
  void Execute() override {
    blockedStarted.SetEvent();
    blockedRelease.WaitFor(TEvent::kInfinite);
    blockedEnded.store(true);
  }
};

TEST(ThreadTest, DestructorWaitsForARunningThread) {
  for (TEvent* e : {&blockedStarted, &blockedDestroying, &blockedRelease}) {
    e->ResetEvent();
  }
  blockedEnded.store(false);
  auto* thread = new TBlockedThread;
  thread->Start();
  ASSERT_EQ(blockedStarted.WaitFor(kLongMs), TWaitResult::Signaled);
  std::thread releaser([] {
    if (blockedDestroying.WaitFor(kLongMs) == TWaitResult::Signaled) {
      blockedRelease.SetEvent();
    }
  });
  delete thread;
  EXPECT_TRUE(blockedEnded.load());
  releaser.join();
  blockedRelease.SetEvent();
}

TEST(ThreadTest, ErrorEscapingExecuteIsWrittenAndTheThreadEnds) {
  testing::internal::CaptureStdout();
  TFnThread thread([](TFnThread&) { throw std::runtime_error("disk on fire"); });
  thread.Start();
  thread.WaitFor();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Thread error: disk on fire\n");
  EXPECT_TRUE(thread.Finished());
}

TEST(ThreadTest, FreeOnTerminateSetBeforeStartDeletesAtTheEnd) {
  TEvent destroyed(true, false);
  auto* thread = new TFnThread([](TFnThread&) {}, &destroyed);
  thread->SetFreeOnTerminate();
  EXPECT_EQ(destroyed.WaitFor(0), TWaitResult::Timeout); // not started: still alive
  thread->Start();
  EXPECT_EQ(destroyed.WaitFor(kLongMs), TWaitResult::Signaled);
}

TEST(ThreadTest, FreeOnTerminateSetWhileRunningDeletesAtTheEnd) {
  TEvent destroyed(true, false);
  TEvent proceed(true, false);
  auto* thread = new TFnThread([&](TFnThread&) { proceed.WaitFor(TEvent::kInfinite); }, &destroyed);
  thread->Start();
  thread->SetFreeOnTerminate();
  EXPECT_EQ(destroyed.WaitFor(0), TWaitResult::Timeout);
  proceed.SetEvent();
  EXPECT_EQ(destroyed.WaitFor(kLongMs), TWaitResult::Signaled);
}

TEST(ThreadTest, FreeOnTerminateOnAFinishedThreadDeletesAtOnce) {
  TEvent destroyed(true, false);
  auto* thread = new TFnThread([](TFnThread&) {}, &destroyed);
  thread->Start();
  ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }));
  thread->SetFreeOnTerminate();
  EXPECT_EQ(destroyed.WaitFor(0), TWaitResult::Signaled);
}

// The owner's SetFreeOnTerminate meets the thread's own end at every possible moment: the object
// is deleted exactly once (the sanitizer build catches a second deletion or a late access).
TEST(ThreadTest, FreeOnTerminateRacingTheEndDeletesOnce) {
  std::atomic<int> destructions{0};
  class TCounted : public TThread {
  public:
    explicit TCounted(std::atomic<int>& count) : count_(count) {}
    ~TCounted() override { count_.fetch_add(1); }

  protected:
    void Execute() override {}

  private:
    std::atomic<int>& count_;
  };
  constexpr int kRounds = 100;
  for (int i = 0; i < kRounds; ++i) {
    auto* thread = new TCounted(destructions);
    thread->Start();
    if (i % 2) {
      std::this_thread::yield();
    }
    thread->SetFreeOnTerminate();
  }
  EXPECT_TRUE(WaitUntil([&] { return destructions.load() == kRounds; }));
  EXPECT_EQ(destructions.load(), kRounds);
}

// A worker hands its result to the GUI thread while the GUI thread waits for it: the wait runs
// the call, so neither blocks the other.
TEST(ThreadTest, WaitForInTheGuiThreadRunsTheWorkersCalls) {
  SetGuiThread();
  ReopenGuiQueue();
  std::thread::id ranIn;
  bool delivered = false;
  TFnThread thread([&](TFnThread& self) {
    delivered = self.Synchronize([&] { ranIn = std::this_thread::get_id(); });
  });
  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(delivered);
  EXPECT_EQ(ranIn, std::this_thread::get_id());
}

// After the GUI loop has ended, the worker's delivery is refused and the wait still ends.
TEST(ThreadTest, WaitForInTheGuiThreadAfterTheLoopEnded) {
  SetGuiThread();
  CloseGuiQueue();
  std::atomic<bool> delivered{true};
  bool ran = false;
  TFnThread thread([&](TFnThread& self) { delivered = self.Synchronize([&] { ran = true; }); });
  thread.Start();
  thread.WaitFor();
  ReopenGuiQueue();
  EXPECT_FALSE(delivered.load());
  EXPECT_FALSE(ran);
}

TEST(EventTest, AutoResetReleasesOneWaiterAndClears) {
  TEvent event(false, false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      event.WaitFor(TEvent::kInfinite);
      released.fetch_add(1);
    });
  }
  event.SetEvent();
  ASSERT_TRUE(WaitUntil([&] { return released.load() >= 1; }));
  EXPECT_EQ(event.WaitFor(50), TWaitResult::Timeout); // cleared by the waiter it released
  EXPECT_EQ(released.load(), 1);
  event.SetEvent();
  for (auto& waiter : waiters) {
    waiter.join();
  }
  EXPECT_EQ(released.load(), 2);
}

TEST(EventTest, AutoResetInitiallySetIsTakenOnce) {
  TEvent event(false, true);
  EXPECT_EQ(event.WaitFor(0), TWaitResult::Signaled);
  EXPECT_EQ(event.WaitFor(0), TWaitResult::Timeout);
}

TEST(EventTest, ManualResetStaysSetAndReleasesEveryWaiter) {
  TEvent event(true, false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (event.WaitFor(kLongMs) == TWaitResult::Signaled) {
        released.fetch_add(1);
      }
    });
  }
  event.SetEvent();
  for (auto& waiter : waiters) {
    waiter.join();
  }
  EXPECT_EQ(released.load(), 3);
  EXPECT_EQ(event.WaitFor(0), TWaitResult::Signaled);
  event.ResetEvent();
  EXPECT_EQ(event.WaitFor(0), TWaitResult::Timeout);
}

TEST(EventTest, TimedWaitTimesOutAfterItsTime) {
  TEvent event(true, false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(event.WaitFor(30), TWaitResult::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(TickTest, CountsMillisecondsOfTheMonotonicClock) {
  const uint32_t start = GetTickCount();
  SleepMs(20);
  const int64_t elapsed = TickDiff(start, GetTickCount());
  EXPECT_GE(elapsed, 20);
  EXPECT_LT(elapsed, 60000);
}

TEST(TickTest, DiffIsSignedAndNegativeAcrossAWrap) {
  struct Case {
    uint32_t start, now;
    int64_t diff;
  };
  const Case cases[] = {
      {100, 250, 150},
      {7, 7, 0},
      {250, 100, -150},
      {0xFFFFFFF0u, 0x10u, 0x10 - int64_t{0xFFFFFFF0}}, // wrapped between the readings
      {0, 0xFFFFFFFFu, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TickDiff(c.start, c.now), c.diff) << c.start << " -> " << c.now;
  }
}

} // namespace
} // namespace orvani
