// The secure-connection indicator's state.
#include "platform/ssldisplaystate.h"

#include <algorithm>
#include <cctype>

namespace orvani {

// Decides whether a base URL counts as secure and keeps the indicator's value, calling for a
// redraw only on a change.
bool TSSLDisplayState::IsSecureBaseUrl(const std::string& baseUrl) {
  std::string lower = baseUrl;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("https://") != std::string::npos;
}

bool TSSLDisplayState::SetIsSSLOn(bool value) {
  if (value == isSSLOn_) {
    return false;
  }
  // Stored before the callback, so a redraw that runs at once sees the new value.
  isSSLOn_ = value;
  if (OnRedraw) {
    OnRedraw();
  }
  return true;
}

} // namespace orvani
