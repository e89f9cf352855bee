/*
 * Answers questions about processes by reading Linux's /proc afresh on each call, keeping nothing
 * in between. Parent links, CPU time and state come from one helper that splits the stat line,
 * memory from smaps_rollup. A process may end at any moment, so a file that cannot be read gives 0
 * or false instead of an error.
 */
#include "support/processtree.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace orvani::test {

namespace {

// The fields of /proc/<pid>/stat after the command name (which may hold blanks): state first.
std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The last parenthesis is sought because the command name may itself contain one.
  const size_t close = text.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) {
    return fields;
  }
  std::istringstream rest(text.substr(close + 1));
  for (std::string field; rest >> field;) {
    fields.push_back(field);
  }
  return fields;
}

} // namespace

std::vector<pid_t> ProcessTree(pid_t pid) {
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const pid_t child = std::stoi(name);
    const auto fields = StatFields(child);
    // A process that ended since the listing has no fields and is left out. Field 1 is the
    // parent's pid.
    if (fields.size() > 1) {
      children.emplace(std::stoi(fields[1]), child);
    }
  }
  std::vector<pid_t> tree = {pid};
  // The list grows while it is walked, so children of children are found too; an index stays valid
  // when push_back moves the storage.
  for (size_t i = 0; i < tree.size(); ++i) {
    auto [begin, end] = children.equal_range(tree[i]);
    for (auto it = begin; it != end; ++it) {
      tree.push_back(it->second);
    }
  }
  return tree;
}

long long CpuTicks(pid_t pid) {
  const auto fields = StatFields(pid);
  // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
  return fields.size() > 12 ? std::stoll(fields[11]) + std::stoll(fields[12]) : 0;
}

long long PssKiB(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(file, line);) {
    // The colon keeps out longer names such as Pss_Anon.
    if (line.starts_with("Pss:")) {
      return std::stoll(line.substr(4));
    }
  }
  return 0;
}

bool IsZombie(pid_t pid) {
  const auto fields = StatFields(pid);
  return !fields.empty() && fields[0] == "Z";
}

} // namespace orvani::test
