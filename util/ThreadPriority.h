#pragma once

namespace tropolux {

// Lowers the calling thread, and it alone, below the window's thread
// (nice 10): work done beside the window then leaves a core to the window
// whenever it needs one, and runs at full speed while the window is idle.
// It cannot be raised again without privileges; threads of a pool that
// only such work uses may keep it.
void RunBelowWindow();

} // namespace tropolux
