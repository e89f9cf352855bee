// A window manager for whole-program tests on an Xvfb display (support/xvfb.h): Debian's openbox,
// which frames, places and focuses windows as a desktop does. It ends with SIGTERM when the
// object goes.
#pragma once

#include <memory>
#include <string>

#include "support/childprocess.h"
#include "support/xvfb.h"

namespace orvani::test {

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
