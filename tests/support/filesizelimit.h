// TFileSizeLimit: while it lives, no file of this process can grow past a number of bytes (the
// system's file size limit, with the signal of an oversized write ignored), so that writes fail
// the way they do on a full disk.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace orvani::test {

class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
  struct rlimit old_ {};
  void (*oldHandler_)(int) = nullptr;
};

} // namespace orvani::test
