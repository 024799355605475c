#pragma once

#include "engine/MeasuringCore.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <span>
#include <vector>

namespace vorlund::bench
{

// The measuring core measuring loudness and every channel's true peak,
// `blockSize` frames a call, looping over `planar` (`channels` channels of
// `sourceFrames` frames), each channel at its loudness weight.
inline void timeMeasuringCore (benchmark::State& state, const float* const* planar, int channels, int sourceFrames,
                               int blockSize, double sampleRate, std::span<const double> weights)
{
    MeterSnapshot meters;
    MeasuringCore core;
    core.prepare (sampleRate, weights, blockSize, meters);
    std::vector<const float*> block (static_cast<std::size_t> (channels));
    int start = 0;

    for (auto _ : state)
    {
        for (std::size_t c = 0; c < block.size(); ++c)
            block[c] = planar[c] + start;
        core.measure (block.data(), blockSize, meters);
        start = (start + blockSize) % (sourceFrames - blockSize);
    }

    benchmark::DoNotOptimize (meters.integratedLufs());
    state.SetItemsProcessed (state.iterations() * blockSize);
}

} // namespace vorlund::bench
