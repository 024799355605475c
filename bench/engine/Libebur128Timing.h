#pragma once

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cstddef>
#include <span>

namespace vorlund::bench
{

// libebur128 measuring momentary, short-term, integrated and true peak, as
// the engine does, `blockSize` frames a call, looping over `interleaved`
// (`sourceFrames` frames of `channels` channels). `channelMap` gives each
// channel's role where it is not libebur128's default for its position.
inline void timeLibebur128 (benchmark::State& state, const float* interleaved, int channels, int sourceFrames,
                            int blockSize, double sampleRate, std::span<const int> channelMap = {})
{
    auto* meter = ebur128_init (static_cast<unsigned> (channels), static_cast<unsigned long> (sampleRate),
                                EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    for (std::size_t ch = 0; ch < channelMap.size(); ++ch)
        ebur128_set_channel (meter, static_cast<unsigned> (ch), channelMap[ch]);
    int start = 0;

    for (auto _ : state)
    {
        ebur128_add_frames_float (meter, interleaved + channels * start, static_cast<std::size_t> (blockSize));
        start = (start + blockSize) % (sourceFrames - blockSize);
    }

    double integrated = 0.0;
    ebur128_loudness_global (meter, &integrated);
    benchmark::DoNotOptimize (integrated);
    ebur128_destroy (&meter);
    state.SetItemsProcessed (state.iterations() * blockSize);
}

} // namespace vorlund::bench
