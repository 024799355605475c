#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace vorlund::bench
{

// Google Benchmark's main, with every benchmark registered first and the
// report given to `Reporter`. On a shared machine the ratios hold best as
// medians of repetitions taken in random order; flags on the command line
// come later and win.
template <class Reporter>
int runBenchmarks (int argc, char** argv)
{
    std::vector<char*> arguments{ argv[0] };
    std::string defaults[] = { "--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                               "--benchmark_display_aggregates_only=true" };
    for (auto& flag : defaults)
        arguments.push_back (flag.data());
    arguments.insert (arguments.end(), argv + 1, argv + argc);

    auto count = static_cast<int> (arguments.size());
    benchmark::Initialize (&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments (count, arguments.data()))
        return 1;

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace vorlund::bench
