#include "platform/os/exitsteps.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace orvani {

namespace {

struct TExitSteps {
  std::mutex Mutex;
  std::map<int, std::function<void()>> Steps; // by number, so the newest runs first
  int Next = 1;
};

// Never destroyed: exit() may run while other threads still register or withdraw steps.
TExitSteps& Registry() {
  static TExitSteps* steps = new TExitSteps;
  return *steps;
}

void RunExitSteps() {
  TExitSteps& registry = Registry();
  std::map<int, std::function<void()>> steps;
  {
    // A thread that holds the lock now is stopped for good by the ending process: rather than
    // waiting for it for ever, the steps are then left undone.
    std::unique_lock<std::mutex> lock(registry.Mutex, std::try_to_lock);
    if (!lock.owns_lock())
      return;
    steps.swap(registry.Steps);
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    step->second();
}

} // namespace

int AddExitStep(std::function<void()> step) {
  static const bool installed = std::atexit(RunExitSteps) == 0;
  (void)installed;
  TExitSteps& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.Mutex);
  const int number = registry.Next++;
  registry.Steps.emplace(number, std::move(step));
  return number;
}

void RemoveExitStep(int number) {
  TExitSteps& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.Mutex);
  registry.Steps.erase(number);
}

} // namespace orvani
