#include "running/WorkerCount.h"

#include <algorithm>
#include <thread>

namespace vorlund::analyzer
{

int usableCores() { return static_cast<int> (std::max (1u, std::thread::hardware_concurrency())); }

int workerCount (int requested, int numTasks) { return std::min (requested > 0 ? requested : usableCores(), numTasks); }

} // namespace vorlund::analyzer
