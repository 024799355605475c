#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vorlund::bench
{

using Command = std::vector<std::string>;

// A contender's rounds, by wall clock and by the CPU time its processes used;
// ok while every run exited with 0. On a shared machine the median holds
// best, the best round shows what a quiet one would give.
struct Timing
{
    std::vector<double> wallSeconds, cpuSeconds;
    bool ok = true;

    double medianWall() const { return median (wallSeconds); }
    double medianCpu() const { return median (cpuSeconds); }
    double bestWall() const;

private:
    static double median (std::vector<double> values);
};

// Runs the commands, at most `atOnce` of them at a time, each with standard
// output and error into outputPrefix + its number + ".txt", and adds the
// round to the timing.
void timeRound (const std::vector<Command>& commands, size_t atOnce, const std::string& outputPrefix, Timing& timing);

// Runs one command to its end, its output into the file; true when it exited with 0.
bool runToEnd (const Command& command, const std::string& outputFile);

// The 1-minute load average, for the record of how quiet the machine was.
juce::String loadAverage();

void printTiming (const char* name, const Timing& timing, double audioSeconds);
void printRatio (const char* name, const Timing& ours, const Timing& theirs);

} // namespace vorlund::bench
