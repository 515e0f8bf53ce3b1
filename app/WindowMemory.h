#pragma once

class QWidget;

namespace tropolux {

// Has the backing store of the shown window `window` made now, and its
// pages faulted in by a thread beside the window. The first picture of a
// new window otherwise faulted in its memory page by page as it painted:
// some 4 ms of a 1036 × 611 window, all of it on the window's thread.
// Call it right after show(); repaint requests still posted are taken
// first, so that the first exposure paints the whole window rather than
// showing memory that was never painted.
void FaultInWindowMemory(QWidget& window);

} // namespace tropolux
