#pragma once

#include <engine/KWeighting.h>

#include <cstdint>
#include <vector>

namespace vorlund::analyzer
{

// Maximum momentary (400 ms) and short-term (3 s) loudness with windows that
// slide on a hop of about 10 ms instead of the meter face's 100 ms blocks, so
// that a short event is caught at its true level wherever it falls. The
// windows are exactly as long as the engine's and weighted by the engine's own
// K-weighting; only the hop is finer.
class FineLoudnessMaxima
{
public:
    void prepare (double sampleRate, int numChannels);

    // Channels as delivered: one (fed to both lanes, as the engine does) or two.
    void process (const float* const* channels, int numSamples) noexcept;

    // Only complete windows count; -infinity while there is none, or for silence.
    double maxMomentaryLufs() const noexcept;
    double maxShortTermLufs() const noexcept;

    int hopLength() const noexcept { return hop; }

private:
    void closeHop() noexcept;
    void resumWindows() noexcept;
    double toLufs (double maxSum, int windowHops) const noexcept;

    KWeighting weighting;
    KWeighting::State state{};
    int numChannels = 2;
    int hop = 480;
    int momentaryHops = 40;
    int shortTermHops = 300;

    double hopSum = 0.0;
    int hopSamples = 0;
    std::vector<double> hopSums; // ring of the last shortTermHops hop sums
    int ringPosition = 0;
    std::int64_t hopsClosed = 0;
    double momentarySum = 0.0;
    double shortTermSum = 0.0;
    double maxMomentarySum = -1.0;
    double maxShortTermSum = -1.0;
};

} // namespace vorlund::analyzer
