#pragma once

#include <thread>

namespace tropolux {

// Lowers the calling thread, and it alone, below the window's thread
// (nice 10): work done beside the window then leaves a core to the window
// whenever it needs one, and runs at full speed while the window is idle.
// It cannot be raised again without privileges; threads of a pool that
// only such work uses may keep it.
void RunBelowWindow();

// Keeps `thread`, just begun by the calling thread, off the caller's
// present core for the rest of its life, where it may run on another: for
// a short job begun by the window's thread while the window starts. A new
// thread is queued on the core of the thread that began it and took that
// core at the scheduler's next tick. Lowered below the window, it then
// kept it for up to a whole tick (4 ms) while the other core idled: the
// scheduler let it run until it had caught up with the time the window's
// thread had had.
void KeepOffCallersCore(std::thread& thread);

} // namespace tropolux
