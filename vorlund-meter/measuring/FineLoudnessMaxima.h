#pragma once

#include <cstdint>
#include <vector>

namespace vorlund::analyzer
{

// The hop of the fine maxima: the largest divisor of the engine's 100 ms
// block length that is at most a tenth of it (10 ms at the usual rates), so
// that every fine window is exactly as long as the engine's.
inline int fineHopLength (int blockLength) noexcept
{
    for (int hop = blockLength / 10; hop > 1; --hop)
        if (blockLength % hop == 0)
            return hop;
    return 1;
}

// Maximum momentary (400 ms) and short-term (3 s) loudness with windows that
// slide on a hop of about 10 ms instead of the meter face's 100 ms blocks, so
// that a short event is caught at its true level wherever it falls. The
// windows are exactly as long as the engine's and summed from the engine's own
// K-weighted frame powers; only the hop is finer.
class FineLoudnessMaxima
{
public:
    void prepare (double sampleRate);

    // Frame powers in order: the sum of both lanes' K-weighted squares.
    void addFramePowers (const double* powers, int numFrames) noexcept;

    // Only complete windows count; -infinity while there is none, or for silence.
    double maxMomentaryLufs() const noexcept;
    double maxShortTermLufs() const noexcept;

    int hopLength() const noexcept { return hop; }

private:
    void closeHop() noexcept;
    void resumWindows() noexcept;
    double toLufs (double maxSum, int windowHops) const noexcept;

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
