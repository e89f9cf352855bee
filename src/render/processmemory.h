// What a process and all its descendants (the server and its Chromium) take of memory, as the
// sum of their proportional set sizes: shared pages are counted once over the tree.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace orvani::render {

// In bytes; 0 when /proc cannot be read. Processes that end while they are counted are skipped.
int64_t ProcessTreePss(pid_t root);

} // namespace orvani::render
