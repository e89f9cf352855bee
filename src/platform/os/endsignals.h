// Signals that end the program. A file-size limit must not kill it half-way through a write, and
// an interrupt or a termination request must end it the normal way, so that its temporary drawer
// is removed and its settings are written.
#pragma once

namespace orvani {

// Ignores SIGXFSZ: a write past the file-size limit then fails with EFBIG and takes the writer's
// usual failure path (the old file stays whole) instead of killing the process.
void IgnoreFileSizeSignal();

// Catches SIGINT, SIGTERM and SIGHUP. The first one of them is only noted and written as one byte
// to a pipe, whose reading end is returned, so that the GUI loop can end the program; a second one
// ends the process at once, as the signal would have without a handler. -1 when no pipe could be
// made (the signals then keep their default action).
int InstallEndSignals();

// The end signal caught so far, or 0.
int EndSignalCaught();

// After the program has cleaned up: ends the process by the caught signal with its default
// action, so that whoever started it sees how it ended. Returns when no signal was caught.
void RaiseCaughtEndSignal();

} // namespace orvani
