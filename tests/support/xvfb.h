// An Xvfb server for whole-program tests under a real X display, on a display number it picks
// itself ("-displayfd" writes the number once the server accepts connections), ended with
// SIGTERM so that it removes its socket and lock file.
#pragma once

#include <memory>
#include <string>

#include "support/childprocess.h"

namespace orvani::test {

class TXvfb {
public:
  TXvfb(int width, int height);
  ~TXvfb();
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;

  // ":N", empty when the server did not come up.
  const std::string& Display() const { return display_; }
  std::string Output() const { return server_->Output(); }
  // Kills the server as a crash would (SIGKILL, no goodbye to its clients) and removes the
  // socket and lock file it leaves behind.
  void Kill();

private:
  std::unique_ptr<TChildProcess> server_;
  std::string display_;
};

} // namespace orvani::test
