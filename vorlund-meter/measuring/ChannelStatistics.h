#pragma once

#include <array>
#include <cstdint>

namespace vorlund::analyzer
{

// Whole-programme figures per channel: sample peak, RMS and the correlation of
// the pair. The engine's own RMS, peak and correlation are short-time
// averages for a live display; a file report wants the figures of the whole
// file.
class ChannelStatistics
{
public:
    void prepare (int numChannels) noexcept;
    void process (const float* const* channels, int numSamples) noexcept;

    // dBFS; -infinity for a silent channel. RMS has no sine offset: a
    // full-scale sine reads -3.0 dB.
    double samplePeakDb (int channel) const noexcept;
    double rmsDb (int channel) const noexcept;

    // -1 to +1 over the whole programme; 0 when either side is silent. A mono
    // programme correlates fully with itself.
    double correlation() const noexcept;

private:
    int numChannels = 2;
    std::int64_t numFrames = 0;
    std::array<float, 2> peak{};
    std::array<double, 2> sumOfSquares{};
    double sumOfProducts = 0.0;
};

} // namespace vorlund::analyzer
