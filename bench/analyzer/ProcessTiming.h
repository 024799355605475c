#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vorlund::bench
{

using Command = std::vector<std::string>;

// The best round of a contender, by wall clock and by the CPU time its
// processes used; ok while every run exited with 0.
struct Timing
{
    double wallSeconds = 1.0e30;
    double cpuSeconds = 1.0e30;
    bool ok = true;
};

// Runs the commands, at most `atOnce` of them at a time, each with standard
// output and error into outputPrefix + its number + ".txt", and keeps the
// round in the timing if it is the fastest so far.
void timeRound (const std::vector<Command>& commands, size_t atOnce, const std::string& outputPrefix, Timing& timing);

// Runs one command to its end, its output into the file; true when it exited with 0.
bool runToEnd (const Command& command, const std::string& outputFile);

// The 1-minute load average, for the record of how quiet the machine was.
juce::String loadAverage();

void printTiming (const char* name, const Timing& timing, double audioSeconds);
void printRatio (const char* name, const Timing& ours, const Timing& theirs);

} // namespace vorlund::bench
