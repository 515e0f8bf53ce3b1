#include "util/WaitMs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace tropolux {

namespace {

constexpr double SecondsPerDay = 86400.0;

std::int32_t RemainingBudgetMs(double limitSeconds, double elapsedSeconds)
{
    // Whole milliseconds, rounded up past float noise: 0.3 s left is 300 ms.
    const double remaining = std::ceil((limitSeconds - elapsedSeconds) * 1000.0 - 1e-6);
    return static_cast<std::int32_t>(std::clamp(remaining, 0.0, 2147483647.0));
}

} // namespace

WaitHooks SystemWaitHooks()
{
    WaitHooks hooks;
    hooks.secondsSinceMidnight = [] {
        return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    };
    hooks.pumpEvents = [](std::int32_t budgetMs) {
        if (budgetMs <= 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        // A single-shot timer bounds the blocking wait: processEvents returns
        // after the first batch of events, the timer's own included.
        QTimer wakeUp;
        wakeUp.setSingleShot(true);
        // A coarse timer may wake up to 5 % late: 50 ms on the date pick's
        // pause of a second, all of it time the user waits for the list.
        wakeUp.setTimerType(Qt::PreciseTimer);
        wakeUp.start(budgetMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    };
    hooks.sleep = [](std::int32_t budgetMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(budgetMs));
    };
    return hooks;
}

void WaitMs(std::int32_t milliseconds, Pumping pumping, const WaitHooks& hooks)
{
    const double limit = static_cast<double>(milliseconds) / 1000.0;
    double start = hooks.secondsSinceMidnight();
    double elapsed = 0.0;
    bool firstPoll = true;
    do {
        // The first poll never blocks: a pause of zero returns at once.
        const std::int32_t budget = firstPoll ? 0 : RemainingBudgetMs(limit, elapsed);
        if (pumping == Pumping::Yes) {
            hooks.pumpEvents(budget);
            if (hooks.abandon && hooks.abandon())
                return;
        }
        else if (budget > 0)
            hooks.sleep(budget);
        firstPoll = false;

        const double now = hooks.secondsSinceMidnight();
        if (now < start)
            start -= SecondsPerDay; // the clock has passed midnight
        elapsed = now - start;
    } while (limit > elapsed);
}

void WaitMs(std::int32_t milliseconds, Pumping pumping)
{
    static const WaitHooks hooks = SystemWaitHooks();
    WaitMs(milliseconds, pumping, hooks);
}

} // namespace tropolux
