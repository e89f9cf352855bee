// Wakes the Qt event loop for the GUI call queue: a worker that enqueues a call posts one queued
// invocation to an object of the GUI thread, which then runs the queue (CheckSynchronize) between
// other events, also inside the nested loops of modal dialogs.
#pragma once

namespace orvani {

// GUI thread, with a QCoreApplication in place: installs the wake-up (SetGuiWakeUp). Installing
// it again changes nothing.
void InstallGuiWakeUp();
// GUI thread: removes the wake-up; calls already posted are dropped with their receiver.
void RemoveGuiWakeUp();

} // namespace orvani
