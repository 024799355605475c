#pragma once

namespace vorlund::analyzer
{

// The CPUs this process may run on (its affinity mask), at least 1.
int usableCores();

// How many files are analysed at once: `requested` when above 0, else one
// per usable core (`cores`, for a caller that has counted them), and never
// more than there are files.
int workerCount (int requested, int numTasks, int cores = usableCores());

} // namespace vorlund::analyzer
