// The one queue of calls that worker threads hand to the GUI thread. A worker enqueues a call and
// waits until the GUI thread has run it; the GUI thread runs the queue when it is woken and inside
// its own waits. Once the GUI loop has ended, delivering never blocks: the call is dropped and
// Synchronize returns false, so a late worker can still finish its own work.
#pragma once

#include <cstdint>
#include <functional>

namespace orvani {

// Marks the calling thread as the GUI thread. Called once at start by the main thread.
void SetGuiThread();
bool IsGuiThread();

// Installs the function that wakes the GUI thread's event loop when a call was enqueued
// (posted from the worker thread; it must be thread-safe). Empty: nobody is woken.
void SetGuiWakeUp(std::function<void()> wake);

// Runs fn in the GUI thread and waits until it has returned. Called in the GUI thread itself, fn
// runs at once. Returns false (and fn never runs) when the GUI loop has already ended, or ends
// while the call is still waiting in the queue. An error raised by fn is raised again here, in
// the thread that handed the call over.
bool Synchronize(const std::function<void()>& fn);

// GUI thread: runs every queued call, in the order they were handed over. With a time-out, waits
// up to timeoutMs for a first call when the queue is empty. Returns true when at least one call
// ran. Called by another thread it raises std::logic_error.
bool CheckSynchronize(uint32_t timeoutMs = 0);

// GUI thread: the event loop has ended. Queued and later calls are dropped, their workers
// released. ReopenGuiQueue undoes it (tests run several loops in one process).
void CloseGuiQueue();
void ReopenGuiQueue();

} // namespace orvani
