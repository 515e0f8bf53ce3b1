#pragma once

#include <cstdint>
#include <functional>

namespace tropolux {

// What a pause needs from the outside world. Tests replace these to play a
// clock across midnight or to count pumps; the viewer uses SystemWaitHooks().
struct WaitHooks {
    // Local time of day in seconds since midnight, with a fraction.
    std::function<double()> secondsSinceMidnight;
    // Handles every window event that is waiting. It may block for at most
    // budgetMs milliseconds until one arrives, so that a pause need not spin.
    std::function<void(std::int32_t budgetMs)> pumpEvents;
    // Blocks for at most budgetMs milliseconds; used when not pumping.
    std::function<void(std::int32_t budgetMs)> sleep;
    // Asked after each pump, when set: a handler run inside the pause may end
    // the program, and then the pause is over at once.
    std::function<bool()> abandon;
};

// The system clock; pumping through Qt's event loop of the calling thread.
WaitHooks SystemWaitHooks();

enum class Pumping { No, Yes };

// Pauses for `milliseconds` as measured by the hooks' clock: never shorter,
// and a pause of zero or less still makes one poll. With Pumping::Yes the
// waiting events are handled at every poll, at least once, before the clock
// is read; a handler that runs inside the pause runs to its end first.
void WaitMs(std::int32_t milliseconds, Pumping pumping, const WaitHooks& hooks);

// The same with the system hooks.
void WaitMs(std::int32_t milliseconds, Pumping pumping = Pumping::No);

} // namespace tropolux
