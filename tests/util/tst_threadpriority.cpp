#include "util/ThreadPriority.h"

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sched.h>

using namespace tropolux;

namespace {

// A thread that waits until it is let go, so that its cores can be read
// while it lives.
class HeldThread {
public:
    HeldThread()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              released_.wait(lock, [this] { return go_; });
          })
    {
    }
    ~HeldThread()
    {
        {
            std::lock_guard lock(mutex_);
            go_ = true;
        }
        released_.notify_one();
        thread_.join();
    }
    std::thread& thread() { return thread_; }
    cpu_set_t cores()
    {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        pthread_getaffinity_np(thread_.native_handle(), sizeof cores, &cores);
        return cores;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool go_ = false;
    std::thread thread_; // last: it starts once the rest is there
};

cpu_set_t OwnCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    sched_getaffinity(0, sizeof cores, &cores);
    return cores;
}

} // namespace

class TestThreadPriority : public QObject {
    Q_OBJECT

private slots:
    void aThreadBegunIsKeptOffTheCallersCore()
    {
        const cpu_set_t own = OwnCores();
        if (CPU_COUNT(&own) < 2)
            QSKIP("this machine gives the test one core");
        HeldThread held;
        cpu_set_t kept = held.cores();
        QVERIFY(CPU_EQUAL(&kept, &own));
        KeepOffCallersCore(held.thread());
        // Every core of the caller's but one; the caller may have moved on
        // since, so which one is not known here.
        kept = held.cores();
        cpu_set_t both;
        CPU_AND(&both, &kept, &own);
        QVERIFY(CPU_EQUAL(&both, &kept));
        QCOMPARE(CPU_COUNT(&kept), CPU_COUNT(&own) - 1);
    }
};

QTEST_GUILESS_MAIN(TestThreadPriority)
#include "tst_threadpriority.moc"
