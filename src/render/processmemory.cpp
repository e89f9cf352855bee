// Proportional set sizes from /proc.
#include "render/processmemory.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace orvani::render {

namespace {

// The parent of pid from /proc/<pid>/stat ("pid (name) state ppid ..."), -1 when unreadable.
pid_t ParentOf(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/stat");
  std::string stat;
  try {
    stat.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return -1; // the process ended while its file was read (the stream raises ESRCH)
  }
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) {
    return -1;
  }
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

int64_t PssOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  try {
    while (std::getline(file, line)) {
      if (line.starts_with("Pss:")) {
        return std::stoll(line.substr(4)) * 1024; // "Pss:   1234 kB"
      }
    }
  } catch (const std::ios_base::failure&) {
    // the process ended while its file was read: it counts no more
  }
  return 0;
}

} // namespace

int64_t ProcessTreePss(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    children.emplace(ParentOf(name), static_cast<pid_t>(std::stol(name)));
  }
  int64_t total = 0;
  std::vector<pid_t> pending = {root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    total += PssOf(pid);
    auto [begin, end] = children.equal_range(pid);
    for (auto it = begin; it != end; ++it) {
      pending.push_back(it->second);
    }
  }
  return total;
}

} // namespace orvani::render
