#include "util/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tropolux {

void RunBelowWindow()
{
    // On Linux the nice value of a thread id is that thread's own.
    ::setpriority(PRIO_PROCESS, ::gettid(), 10);
}

void KeepOffCallersCore(std::thread& thread)
{
    const int core = ::sched_getcpu();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Pid 0 is the calling thread alone; the new thread has its cores.
    if (!thread.joinable() || core < 0 || core >= CPU_SETSIZE
        || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(core, &allowed)
        || CPU_COUNT(&allowed) < 2)
        return;
    CPU_CLR(core, &allowed);
    // A thread that has already ended is refused, which is as well.
    ::pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
}

} // namespace tropolux
