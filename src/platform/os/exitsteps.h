// Clean-up that must happen however the process ends through exit(): at the end of main, or from
// inside a library that gives up (Qt's X11 layer calls exit() when the connection to the display
// breaks). A step is registered while the thing it removes exists and withdrawn when its owner
// removed it the normal way; the steps still registered run at exit, newest first.
#pragma once

#include <functional>

namespace orvani {

// Registers a step to run at exit; returns its number for RemoveExitStep.
int AddExitStep(std::function<void()> step);

// Withdraws a step (nothing happens for a number that is not registered).
void RemoveExitStep(int number);

} // namespace orvani
