// Window actions that may fail: an error that an action does not handle itself ends the action,
// and its message goes to standard output as one line; the program goes on. Every toolkit event
// handler of a window runs through here, so that no error crosses the toolkit's own code.
#pragma once

#include <functional>

namespace orvani {

void RunGuarded(const std::function<void()>& action);

} // namespace orvani
