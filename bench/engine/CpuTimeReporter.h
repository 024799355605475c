#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vorlund::bench
{

// The console report, keeping each benchmark's CPU time per iteration (its
// median when repeated) so that a reporter can set contenders side by side
// once every run is done.
class CpuTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            const auto plain = run.run_type == Run::RT_Iteration;
            const auto median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (plain || median))
                cpuMicroseconds[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
    }

protected:
    // Microseconds per iteration of the named run; 0 when it did not run.
    double microsecondsPerIteration (const std::string& runName) const
    {
        const auto found = cpuMicroseconds.find (runName);
        return found == cpuMicroseconds.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> cpuMicroseconds;
};

} // namespace vorlund::bench
