// Wake-ups of an idle Orvani with a page shown: the program runs on the xcb platform under an
// Xvfb server of its own with openbox as window manager, loads a 1280x2048 page from the
// rendering-server double, and once GETSTATUS answers "Idle" (and a settling time has passed) the
// context switches of all its threads are counted from /proc over the measuring time. Goal: zero
// per minute. Prints the total and every thread that was woken. Run (build orvani and orvani-rx
// first):
//   build/bench/idle_bench [seconds, default 60]
#include "support/childprocess.h"
#include "support/programscratch.h"
#include "support/wrpserverdouble.h"
#include "support/xvfb.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace orvani::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kOrvani = std::string(ORVANI_BUILD_DIR) + "/src/orvani";
const std::string kOrvaniRx = std::string(ORVANI_BUILD_DIR) + "/tools/orvani-rx/orvani-rx";

// Context switches (voluntary and not) of each thread of a process, by "tid name".
std::map<std::string, long> SwitchesByThread(pid_t pid) {
  std::map<std::string, long> switches;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    std::ifstream status(task.path() / "status");
    std::string line;
    long total = 0;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::atol(line.substr(line.find(':') + 1).c_str());
      }
    }
    switches[task.path().filename().string() + " " + name] = total;
  }
  return switches;
}

bool StatusIsIdle(const std::vector<std::string>& environment) {
  TChildProcess rx(kOrvaniRx, {"ORVANI.1", "GETSTATUS"}, environment);
  int exitCode = -1;
  return rx.WaitForExit(30s, exitCode) && exitCode == 0 && rx.Output() == "Idle\n";
}

int Run(int seconds) {
  TXvfb xvfb(1280, 1024);
  if (xvfb.Display().empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  TProgramScratch scratch;
  const auto environment =
      scratch.Environment({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb.Display()});
  TChildProcess openbox("/usr/bin/openbox", {}, environment);
  std::this_thread::sleep_for(500ms);
  TWrpServerDouble server;
  server.Configure([](TWrpDoubleConfig& c) {
    c.PageTitle = "Idle Page";
    c.PictureWidth = 1280;
    c.PictureHeight = 2048;
  });
  TChildProcess orvani(kOrvani, {"WRPSERVER=" + server.BaseUrl(), "http://example.com/idle"},
                       environment);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!(!server.RequestsTo("/img/").empty() && StatusIsIdle(environment))) {
    if (std::chrono::steady_clock::now() > deadline || !orvani.Running()) {
      std::fprintf(stderr, "the page did not load\n");
      return 1;
    }
    std::this_thread::sleep_for(100ms);
  }
  // Past the spare page buffer's release and the window manager's own settling.
  std::this_thread::sleep_for(6s);
  const auto before = SwitchesByThread(orvani.Pid());
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const auto after = SwitchesByThread(orvani.Pid());
  long total = 0;
  for (const auto& [thread, count] : after) {
    const auto old = before.find(thread);
    const long woken = count - (old == before.end() ? 0 : old->second);
    if (woken != 0) {
      std::printf("  thread %s: %ld\n", thread.c_str(), woken);
    }
    total += woken;
  }
  std::printf("idle with a page shown: %ld context switches in %d s (%.1f per minute), %zu "
              "threads\n",
              total, seconds, total * 60.0 / seconds, after.size());
  return 0;
}

} // namespace
} // namespace orvani::test

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  return orvani::test::Run(seconds > 0 ? seconds : 60);
}
