// A process and the processes it started, read from /proc: for the rendering server's tests and
// benchmarks, which look at Chromium's whole tree (its renderers are children of its zygote).
#pragma once

#include <sys/types.h>
#include <vector>

namespace orvani::test {

// pid and every living process below it.
std::vector<pid_t> ProcessTree(pid_t pid);

// The CPU time a process has used so far, in clock ticks; 0 when it is gone.
long long CpuTicks(pid_t pid);

// The proportional set size of a process in KiB (/proc/<pid>/smaps_rollup); 0 when it is gone.
long long PssKiB(pid_t pid);

// Whether pid has ended but its parent has not yet waited for it.
bool IsZombie(pid_t pid);

} // namespace orvani::test
