// The GUI call queue, driven by a plain loop in the test thread standing for the GUI loop.
#include "platform/os/guiqueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvani {
namespace {

constexpr auto kLong = std::chrono::seconds(10); // upper bound for things that happen at once

// Counts wake-ups, and lets the test wait for a number of them.
class TWakeCounter {
public:
  void Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    cond_.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, kLong, [&] { return count_ >= count; });
  }
  int Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

private:
  std::mutex mutex_;
  std::condition_variable cond_;
  int count_ = 0;
};

class GuiQueueTest : public testing::Test {
protected:
  void SetUp() override {
    SetGuiThread();
    ReopenGuiQueue();
    SetGuiWakeUp([this] { wake_.Wake(); });
  }
  void TearDown() override {
    SetGuiWakeUp({});
    ReopenGuiQueue();
  }
  TWakeCounter wake_;
};

TEST_F(GuiQueueTest, InTheGuiThreadACallRunsAtOnce) {
  bool ran = false;
  EXPECT_TRUE(Synchronize([&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(wake_.Count(), 0);
}

// Several workers deliver at once: every call runs exactly once, in the GUI thread, each
// worker's calls in its own order, and every Synchronize reports that its call ran.
TEST_F(GuiQueueTest, CallsOfConcurrentWorkersAllRunInTheGuiThread) {
  constexpr int kWorkers = 6;
  constexpr int kCallsEach = 40;
  const std::thread::id gui = std::this_thread::get_id();
  std::vector<std::vector<int>> seen(kWorkers); // touched only in the GUI thread
  std::atomic<int> wrongThread{0};
  std::atomic<int> refused{0};
  std::atomic<int> workersDone{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kCallsEach; ++i) {
        const bool ran = Synchronize([&, w, i] {
          if (std::this_thread::get_id() != gui) {
            wrongThread.fetch_add(1);
          }
          seen[w].push_back(i);
        });
        if (!ran) {
          refused.fetch_add(1);
        }
      }
      workersDone.fetch_add(1);
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + kLong;
  while (workersDone.load() < kWorkers && std::chrono::steady_clock::now() < deadline) {
    CheckSynchronize(50);
  }
  CloseGuiQueue(); // releases any worker still waiting if the loop gave up
  for (auto& worker : workers) {
    worker.join();
  }
  EXPECT_EQ(wrongThread.load(), 0);
  EXPECT_EQ(refused.load(), 0);
  std::vector<int> expected;
  for (int i = 0; i < kCallsEach; ++i) {
    expected.push_back(i);
  }
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(seen[w], expected) << "worker " << w;
  }
}

TEST_F(GuiQueueTest, CallsRunInTheOrderTheyWereHandedOver) {
  std::vector<char> order;
  auto deliver = [&](char name) {
    return std::async(std::launch::async,
                      [&, name] { return Synchronize([&, name] { order.push_back(name); }); });
  };
  auto first = deliver('A');
  ASSERT_TRUE(wake_.WaitFor(1));
  auto second = deliver('B');
  ASSERT_TRUE(wake_.WaitFor(2));
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
  EXPECT_EQ(order, (std::vector<char>{'A', 'B'}));
}

// The wake-up comes after the call is in the queue, so a GUI loop that runs the queue when it is
// woken always finds the call.
TEST_F(GuiQueueTest, WakeUpComesAfterTheCallIsQueued) {
  for (int round = 1; round <= 20; ++round) {
    bool ran = false;
    auto worker = std::async(std::launch::async, [&] { return Synchronize([&] { ran = true; }); });
    ASSERT_TRUE(wake_.WaitFor(round));
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_TRUE(worker.get());
    EXPECT_TRUE(ran);
  }
}

TEST_F(GuiQueueTest, CloseReleasesAWaitingWorkerWithoutRunningItsCall) {
  bool ran = false;
  auto worker = std::async(std::launch::async, [&] { return Synchronize([&] { ran = true; }); });
  ASSERT_TRUE(wake_.WaitFor(1));
  CloseGuiQueue();
  ASSERT_EQ(worker.wait_for(kLong), std::future_status::ready);
  EXPECT_FALSE(worker.get());
  EXPECT_FALSE(CheckSynchronize());
  EXPECT_FALSE(ran);
}

TEST_F(GuiQueueTest, AfterCloseDeliveringNeverBlocks) {
  CloseGuiQueue();
  bool ran = false;
  auto worker = std::async(std::launch::async, [&] { return Synchronize([&] { ran = true; }); });
  ASSERT_EQ(worker.wait_for(kLong), std::future_status::ready);
  EXPECT_FALSE(worker.get());
  EXPECT_FALSE(ran);
  EXPECT_EQ(wake_.Count(), 0);

  ReopenGuiQueue();
  auto again = std::async(std::launch::async, [&] { return Synchronize([&] { ran = true; }); });
  ASSERT_TRUE(wake_.WaitFor(1));
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_TRUE(again.get());
  EXPECT_TRUE(ran);
}

TEST_F(GuiQueueTest, ErrorOfACallIsRaisedInTheWorker) {
  auto worker = std::async(std::launch::async, [] {
    return Synchronize([] { throw std::runtime_error("no window"); });
  });
  ASSERT_TRUE(wake_.WaitFor(1));
  EXPECT_TRUE(CheckSynchronize());
  try {
    worker.get();
    ADD_FAILURE() << "the error did not reach the worker";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no window");
  }
}

TEST_F(GuiQueueTest, EmptyQueueWaitsForItsTimeOut) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(CheckSynchronize(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST_F(GuiQueueTest, OnlyTheGuiThreadRunsTheQueue) {
  auto other = std::async(std::launch::async, [] {
    EXPECT_FALSE(IsGuiThread());
    EXPECT_THROW(CheckSynchronize(), std::logic_error);
  });
  other.get();
  EXPECT_TRUE(IsGuiThread());
}

} // namespace
} // namespace orvani
