// An X server of a whole-program test and, on demand, a window manager on it: Xvfb on a display
// number it picks itself ("-displayfd" writes the number once the server accepts connections),
// and Debian's openbox, which frames, places and focuses windows as a desktop does. Both end with
// SIGTERM when the object goes.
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

private:
  std::unique_ptr<TChildProcess> server_;
  std::string display_;
};

// openbox on a display, started with its default configuration; Ready once it manages windows.
class TOpenbox {
public:
  TOpenbox(const std::string& display, const std::string& home);
  ~TOpenbox();
  TOpenbox(const TOpenbox&) = delete;
  TOpenbox& operator=(const TOpenbox&) = delete;

  bool Ready() const { return ready_; }
  std::string Output() const { return wm_->Output(); }

private:
  std::unique_ptr<TChildProcess> wm_;
  bool ready_ = false;
};

} // namespace orvani::test
