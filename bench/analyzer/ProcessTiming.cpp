#include "ProcessTiming.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace vorlund::bench
{

namespace
{
double seconds (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1.0e-6; }

double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

// Starts the command with standard output and error into the given file; 0
// when it could not be started.
pid_t start (const Command& command, const std::string& outputFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    std::vector<char*> argv;
    for (const auto& argument : command)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    pid_t pid = 0;
    const bool spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    return spawned ? pid : 0;
}

// Waits for any of the processes started to end; its CPU time, or a negative
// number when it did not exit with 0 (vorlund-meter: every file analysed).
double finishAny (std::vector<pid_t>& running)
{
    int status = 0;
    rusage usage{};
    const auto pid = wait4 (-1, &status, 0, &usage);
    std::erase (running, pid);
    if (pid <= 0 || !WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1.0;
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

} // namespace

void timeRound (const std::vector<Command>& commands, size_t atOnce, const std::string& outputPrefix, Timing& timing)
{
    const double begin = now();
    double cpu = 0.0;
    std::vector<pid_t> running;

    for (size_t next = 0; next < commands.size() || !running.empty();)
    {
        if (next < commands.size() && running.size() < atOnce)
        {
            const auto pid = start (commands[next], outputPrefix + std::to_string (next) + ".txt");
            ++next;
            timing.ok = timing.ok && pid != 0;
            if (pid != 0)
                running.push_back (pid);
            continue;
        }

        const auto used = finishAny (running);
        timing.ok = timing.ok && used >= 0.0;
        cpu += used;
    }

    timing.wallSeconds.push_back (now() - begin);
    timing.cpuSeconds.push_back (cpu);
}

double Timing::bestWall() const
{
    return wallSeconds.empty() ? 0.0 : *std::min_element (wallSeconds.begin(), wallSeconds.end());
}

double Timing::median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

bool runToEnd (const Command& command, const std::string& outputFile)
{
    std::vector<pid_t> running;
    if (const auto pid = start (command, outputFile); pid != 0)
        running.push_back (pid);
    return !running.empty() && finishAny (running) >= 0.0;
}

juce::String loadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false) + " (1 min)";
}

void printTiming (const char* name, const Timing& timing, double audioSeconds)
{
    std::printf ("  %-34s %8.2f s wall %6.0fx real time %8.2f s CPU %6.0fx real time (best %.2f s wall)\n", name,
                 timing.medianWall(), audioSeconds / timing.medianWall(), timing.medianCpu(),
                 audioSeconds / timing.medianCpu(), timing.bestWall());
}

void printRatio (const char* name, const Timing& ours, const Timing& theirs)
{
    std::printf ("  %-34s %8.2fx wall %21.2fx CPU\n", name, theirs.medianWall() / ours.medianWall(),
                 theirs.medianCpu() / ours.medianCpu());
}

} // namespace vorlund::bench
