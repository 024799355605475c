#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vorlund::bench
{

// CPU time used so far by one process, from /proc/<pid>/stat.
struct ProcessCpu
{
    pid_t pid = 0;
    pid_t parent = 0;
    std::string name;
    double seconds = 0.0; // user + system
};

// Every process now running on the machine, by pid.
std::map<pid_t, ProcessCpu> readProcesses();

// The process and all its descendants, as found in a reading.
std::vector<ProcessCpu> treeOf (pid_t root, const std::map<pid_t, ProcessCpu>& all);

// The name a process is shown under: the web view's helper child of this
// program is told apart from the program itself by its command line.
std::string roleOf (const ProcessCpu& process, pid_t self);

} // namespace vorlund::bench
