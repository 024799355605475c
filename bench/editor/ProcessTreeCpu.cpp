/*
 * Reads CPU time per process from Linux's /proc and picks out one process with its descendants. A
 * reading is taken once as a map, and the tree is then built from that map alone, so parents and
 * times belong to the same pass. Role naming is the exception: it opens the command line at the
 * moment it is asked.
 */
#include "ProcessTreeCpu.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vorlund::bench
{
namespace
{
bool readStat (pid_t pid, ProcessCpu& out)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    if (!std::getline (file, text))
        return false;

    // The name sits in parentheses and may itself hold spaces or parentheses.
    const auto open = text.find ('(');
    const auto close = text.rfind (')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;

    // Skipping the parenthesis and the space after it makes fields[0] the state, which is field 3
    // of the line. Field n is therefore fields[n - 3]: the parent is fields[1], utime fields[11]
    // and stime fields[12].
    std::istringstream rest (text.substr (close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field)
        fields.push_back (field);
    // After the name: state, ppid, ... utime is field 14 and stime field 15 of the line.
    if (fields.size() < 13)
        return false;

    static const double ticksPerSecond = static_cast<double> (sysconf (_SC_CLK_TCK));
    out.pid = pid;
    out.name = text.substr (open + 1, close - open - 1);
    out.parent = static_cast<pid_t> (std::stol (fields[1]));
    out.seconds = (std::stod (fields[11]) + std::stod (fields[12])) / ticksPerSecond;
    return true;
}

std::string commandLineOf (pid_t pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/cmdline");
    std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    // The kernel ends each argument with a zero byte; spaces make the line readable as one string.
    for (auto& c : text)
        if (c == '\0')
            c = ' ';
    return text;
}
} // namespace

std::map<pid_t, ProcessCpu> readProcesses()
{
    std::map<pid_t, ProcessCpu> all;
    if (auto* dir = opendir ("/proc"))
    {
        while (auto* entry = readdir (dir))
        {
            char* end = nullptr;
            const auto pid = static_cast<pid_t> (std::strtol (entry->d_name, &end, 10));
            ProcessCpu p;
            // Entries such as "self" or "meminfo" fail the number test. A process that exits
            // between the listing and the read fails in readStat and is left out.
            if (pid > 0 && *end == '\0' && readStat (pid, p))
                all[pid] = p;
        }
        closedir (dir);
    }
    return all;
}

std::vector<ProcessCpu> treeOf (pid_t root, const std::map<pid_t, ProcessCpu>& all)
{
    std::vector<ProcessCpu> tree;
    const auto found = all.find (root);
    if (found == all.end())
        return tree;

    tree.push_back (found->second);
    // The vector grows while it is walked, so children appended here get their own children looked
    // up later. An index stays valid when push_back reallocates, where an iterator would not.
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, p] : all)
            if (p.parent == tree[i].pid)
                tree.push_back (p);
    return tree;
}

std::string roleOf (const ProcessCpu& process, pid_t self)
{
    if (process.pid == self)
        return "host";
    // Tested before the names, so a helper is recognised whatever its process name is.
    if (commandLineOf (process.pid).find ("--juce-gtkwebkitfork-child") != std::string::npos)
        return "helper";
    if (process.name.find ("WebProcess") != std::string::npos)
        return "web";
    if (process.name.find ("NetworkProce") != std::string::npos)
        return "network";
    return process.name;
}

} // namespace vorlund::bench
