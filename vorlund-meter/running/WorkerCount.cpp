#include "running/WorkerCount.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <thread>

namespace vorlund::analyzer
{

int usableCores()
{
    // The CPUs this process may run on (taskset, cgroups' cpusets, a batch
    // engine's allocation), which may be far fewer than the machine has. The
    // set grows until it holds every CPU the kernel knows of.
    for (int size = 1024; size <= (1 << 20); size *= 2)
    {
        cpu_set_t* set = CPU_ALLOC (static_cast<std::size_t> (size));
        if (set == nullptr)
            break;
        const auto bytes = CPU_ALLOC_SIZE (static_cast<std::size_t> (size));
        CPU_ZERO_S (bytes, set);
        const bool known = ::sched_getaffinity (0, bytes, set) == 0;
        const auto count = known ? CPU_COUNT_S (bytes, set) : 0;
        CPU_FREE (set);
        if (known)
            return std::max (1, count);
        if (errno != EINVAL)
            break;
    }
    return static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
}

int workerCount (int requested, int numTasks, int cores)
{
    return std::min (requested > 0 ? requested : cores, numTasks);
}

} // namespace vorlund::analyzer
