// The start of the toolkit without a display: Qt would abort with its own text about
// reinstalling the application. While the application object is made, a message handler of ours
// watches for that failure and ends the program with a plain word on what is missing and how to
// give it, and with the exit code of the program's other start failures.
#pragma once

#include <string>

namespace orvani {

// The text shown when no display could be opened; display is the value of DISPLAY ("" when unset).
std::string NoDisplayText(const std::string& display);

// Watches Qt's messages from now on: a failure to open any platform writes NoDisplayText to
// standard error and ends the process with exitCode. Other messages are held back.
void WatchForMissingDisplay(int exitCode);
// Stops watching (the application object exists) and passes the held-back messages on.
void StopWatchingForMissingDisplay();

} // namespace orvani
