#include "app/ReadingPool.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>

namespace tropolux {

QThreadPool& ReadingPool()
{
    // Most of these tasks wait: for the directory's reading, or for the
    // workers of their own that read the days. Room for a few at once, so
    // that the day course's reading does not queue behind the overview's.
    // The application's: its end waits for what still runs, as it waits
    // for the global pool.
    static QThreadPool* const pool = [] {
        auto* readers = new QThreadPool(QCoreApplication::instance());
        readers->setMaxThreadCount(std::max(4, 2 * QThread::idealThreadCount()));
        return readers;
    }();
    return *pool;
}

QThreadPool& AheadPool()
{
    static QThreadPool* const pool = [] {
        auto* ahead = new QThreadPool(QCoreApplication::instance());
        ahead->setMaxThreadCount(1);
        return ahead;
    }();
    return *pool;
}

} // namespace tropolux
