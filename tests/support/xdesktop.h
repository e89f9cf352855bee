// TXDesktop: a private X desktop for whole-program tests that need a window manager: an Xvfb
// server on a display number it picks itself ("-displayfd"), with openbox running on it, so that
// windows can be activated and given keys with xdotool. Both end with the object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/childprocess.h"

namespace orvani::test {

class TXDesktop {
public:
  TXDesktop();
  ~TXDesktop();
  TXDesktop(const TXDesktop&) = delete;
  TXDesktop& operator=(const TXDesktop&) = delete;

  // ":N", empty when the desktop did not come up (Output() then says why).
  const std::string& Display() const { return display_; }
  std::string Output() const;

  // Runs xdotool on this display to its end (within 60 s); true when it succeeded. Its standard
  // output goes to output when one is given.
  bool Xdotool(const std::vector<std::string>& args, std::string* output = nullptr) const;

  // Waits for a shown window whose name is exactly name, makes it the active window and presses
  // a key in it, as a user would. False when any step failed.
  bool PressKeyInWindow(const std::string& name, const std::string& key) const;

private:
  std::unique_ptr<TChildProcess> server_;
  std::unique_ptr<TChildProcess> windowManager_;
  std::string display_;
};

} // namespace orvani::test
