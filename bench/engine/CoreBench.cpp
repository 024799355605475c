// The measuring core beside libebur128 for layouts of 2 to 24 channels, each
// channel at its loudspeaker's weight, in 512-frame blocks: the figures a
// vectorised core is to be compared with.
#include "BenchmarkMain.h"
#include "CpuTimeReporter.h"
#include "Libebur128Timing.h"
#include "MeasuringCoreTiming.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int sourceFrames = 4 * 48000;
const std::vector<int> channelCounts{ 2, 6, 12, 24 };

// Independent noise per channel, planar and interleaved.
struct Source
{
    std::vector<std::vector<float>> planar;
    std::vector<float> interleaved;
};

const Source& source (int numChannels)
{
    static std::map<int, Source> made;
    auto& s = made[numChannels];
    if (s.planar.empty())
    {
        std::mt19937 random (static_cast<unsigned> (numChannels));
        std::normal_distribution<float> normal (0.0f, 0.1f);
        s.planar.assign (static_cast<size_t> (numChannels), std::vector<float> (sourceFrames));
        s.interleaved.resize (static_cast<size_t> (numChannels * sourceFrames));
        for (int i = 0; i < sourceFrames; ++i)
            for (int c = 0; c < numChannels; ++c)
                s.interleaved[static_cast<size_t> (i * numChannels + c)] =
                    s.planar[static_cast<size_t> (c)][static_cast<size_t> (i)] = normal (random);
    }
    return s;
}

// 1.0, with the fourth channel an LFE and the fifth and sixth at 1.41, as in 5.1 and beyond.
std::vector<double> weightsFor (int numChannels)
{
    std::vector<double> weights (static_cast<size_t> (numChannels), 1.0);
    if (numChannels >= 6)
    {
        weights[3] = 0.0;
        weights[4] = weights[5] = 1.41;
    }
    return weights;
}

void core (benchmark::State& state)
{
    const auto numChannels = static_cast<int> (state.range (0));
    std::vector<const float*> planar;
    for (const auto& channel : source (numChannels).planar)
        planar.push_back (channel.data());
    vorlund::bench::timeMeasuringCore (state, planar.data(), numChannels, sourceFrames, blockSize, sampleRate,
                                       weightsFor (numChannels));
}

void libebur128 (benchmark::State& state)
{
    const auto numChannels = static_cast<int> (state.range (0));
    // Beyond stereo, the layout's LFE, surrounds and heights, as the core weights them.
    std::vector<int> channelMap;
    if (numChannels >= 6)
    {
        channelMap = { EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED, EBUR128_Mp110, EBUR128_Mm110 };
        channelMap.resize (static_cast<std::size_t> (numChannels), EBUR128_Up045);
    }
    vorlund::bench::timeLibebur128 (state, source (numChannels).interleaved.data(), numChannels, sourceFrames,
                                    blockSize, sampleRate, channelMap);
}

BENCHMARK (core)->Arg (2)->Arg (6)->Arg (12)->Arg (24)->Unit (benchmark::kMicrosecond);
BENCHMARK (libebur128)->Arg (2)->Arg (6)->Arg (12)->Arg (24)->Unit (benchmark::kMicrosecond);

// The console report, then the core beside libebur128 per channel count.
class RatioReporter : public vorlund::bench::CpuTimeReporter
{
public:
    void Finalize() override
    {
        CpuTimeReporter::Finalize();
        std::printf ("\nLoudness and true peak, CPU time per channel and sample frame (%d-frame blocks):\n", blockSize);
        std::printf ("%9s %12s %16s %10s\n", "channels", "core ns", "libebur128 ns", "speed-up");
        for (const auto channels : channelCounts)
        {
            const auto ours = perChannelFrame ("core", channels);
            const auto reference = perChannelFrame ("libebur128", channels);
            if (ours > 0.0 && reference > 0.0)
                std::printf ("%9d %12.2f %16.2f %9.2fx\n", channels, ours, reference, reference / ours);
        }
    }

private:
    double perChannelFrame (const std::string& name, int channels) const
    {
        return 1.0e3 * microsecondsPerIteration (name + "/" + std::to_string (channels)) / (blockSize * channels);
    }
};

} // namespace

int main (int argc, char** argv) { return vorlund::bench::runBenchmarks<RatioReporter> (argc, argv); }
