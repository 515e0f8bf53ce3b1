#include "util/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace tropolux {

void RunBelowWindow()
{
    // On Linux the nice value of a thread id is that thread's own.
    ::setpriority(PRIO_PROCESS, ::gettid(), 10);
}

} // namespace tropolux
