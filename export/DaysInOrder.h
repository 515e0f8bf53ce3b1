#pragma once

// Days of an archive worked on by every core and handed out in order.

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "util/ThreadPriority.h"

namespace tropolux {

// How the workers share the cores with the rest of the program. Beside a
// window they run below it (RunBelowWindow), so that the window's thread,
// which needs a core now and then for a few milliseconds, takes one at
// once instead of sharing it with them.
enum class WorkerPriority { Normal, BelowWindow };

// The days read and made ready on every core, handed out in their order:
// a worker takes the next day not yet taken, reads and unpacks its members,
// and puts it in the form its user wants (the export's MakeReady, the
// summary's figures), while the one taker uses the days before. At most
// `Ahead` days are taken beyond the one the taker waits for, so memory
// stays that of a few days, however long the range.
template <class Day>
class DaysInOrder {
public:
    // `make` is called with each index from 0 to `count` - 1, on the
    // workers, several at a time.
    DaysInOrder(qsizetype count, std::function<Day(qsizetype)> make,
                WorkerPriority priority = WorkerPriority::Normal)
        : count_(count), make_(std::move(make)), slots_(Ahead), priority_(priority)
    {
        for (unsigned w = 0; w < Workers(); ++w)
            workers_.emplace_back([this] { work(); });
    }

    ~DaysInOrder()
    {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    // The next day, in order; waits for it.
    Day take()
    {
        std::unique_lock lock(mutex_);
        std::optional<Day>& slot = slots_[static_cast<std::size_t>(taken_ % Ahead)];
        changed_.wait(lock, [&] { return slot.has_value(); });
        Day day = std::move(*slot);
        slot.reset();
        ++taken_;
        lock.unlock();
        changed_.notify_all();
        return day;
    }

private:
    static constexpr qsizetype Ahead = 6;

    // One for each core, at least two: one can read while the other waits
    // for the disk.
    static unsigned Workers() { return std::clamp(std::thread::hardware_concurrency(), 2u, 4u); }

    void work()
    {
        if (priority_ == WorkerPriority::BelowWindow)
            RunBelowWindow();
        for (;;) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopped_ || next_ == count_ || next_ < taken_ + Ahead; });
            if (stopped_ || next_ == count_)
                return;
            const qsizetype index = next_++;
            lock.unlock();
            Day day = make_(index);
            lock.lock();
            slots_[static_cast<std::size_t>(index % Ahead)] = std::move(day);
            lock.unlock();
            changed_.notify_all();
        }
    }

    const qsizetype count_;
    const std::function<Day(qsizetype)> make_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<Day>> slots_; // day i waits in slot i % Ahead
    qsizetype next_ = 0;  // the first day no worker has taken
    qsizetype taken_ = 0; // the first day the taker has not taken
    bool stopped_ = false;
    const WorkerPriority priority_;
    std::vector<std::thread> workers_; // last: they start once the rest is there
};

} // namespace tropolux
