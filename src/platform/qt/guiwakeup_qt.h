// Wakes the Qt event loop for the GUI call queue: a worker that enqueues a call posts one queued
// invocation to an object of the GUI thread, which then runs the queue (CheckSynchronize) between
// other events, also inside the nested loops of modal dialogs.
#pragma once

namespace orvani {

// GUI thread, with a QCoreApplication in place: installs the wake-up (SetGuiWakeUp). Installing
// it again changes nothing. The invocations go to the QCoreApplication, so the wake-up stays
// valid for as long as it exists.
void InstallGuiWakeUp();
// GUI thread: removes the wake-up. An invocation already posted still runs the queue once.
void RemoveGuiWakeUp();

} // namespace orvani
