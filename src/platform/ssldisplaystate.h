// The state of the secure-connection indicator in the main window's status bar, apart from its
// widget: which padlock it shows, and when the widget must draw again.
#pragma once

#include <functional>
#include <string>

namespace orvani {

class TSSLDisplayState {
public:
  enum class TPadlock { Open, Closed };

  explicit TSSLDisplayState(bool isSSLOn = false) : isSSLOn_(isSSLOn) {}

  // The indicator's value at window creation: true exactly when the lower-cased base URL
  // contains "https://".
  static bool IsSecureBaseUrl(const std::string& baseUrl);

  bool IsSSLOn() const { return isSSLOn_; }
  // The picture that belongs to the value: the closed padlock when secure.
  TPadlock Padlock() const { return isSSLOn_ ? TPadlock::Closed : TPadlock::Open; }

  // Stores a changed value and asks for a redraw through OnRedraw; the same value again does
  // nothing. Returns whether the value changed.
  bool SetIsSSLOn(bool value);

  // Set by the widget once it can draw; empty before, so that nothing is asked of it.
  std::function<void()> OnRedraw;

private:
  bool isSSLOn_;
};

} // namespace orvani
