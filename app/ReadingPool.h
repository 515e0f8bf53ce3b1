#pragma once

// The threads that read beside the window: the archive's directory, the
// day course's files, the overview's figures, a range's spectrum, a rain
// event, an export.

class QThreadPool;

namespace tropolux {

// Not Qt's global pool: Qt's own painting borrows that pool's threads to
// fill large areas and waits for them, and behind a reading of seconds it
// waited tens of milliseconds for a free one.
QThreadPool& ReadingPool();

// Work done in case the user asks for it (the day course's reading of a
// picked day and its picture, before the window opens): one thread, below
// the priority of the window's thread and of the readings that the user
// waits for. A task on it calls RunBelowWindow() first.
QThreadPool& AheadPool();

} // namespace tropolux
