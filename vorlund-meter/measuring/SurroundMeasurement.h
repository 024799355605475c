#pragma once

#include "reading/SurroundLayout.h"

#include <engine/KWeighting.h>
#include <engine/LoudnessBlocks.h>
#include <engine/MeterSnapshot.h>
#include <engine/TruePeakDetector.h>

#include <array>
#include <memory>
#include <vector>

namespace vorlund::analyzer
{

// Measures a 5.0 or 5.1 programme into a MeterSnapshot the way the metering
// engine measures its two lanes, from the engine's own parts: each channel
// K-weighted by the engine's filters, the powers summed with the BS.1770
// channel weights into the engine's 100 ms blocks (and so into the same
// momentary, short-term and gated readings and block observer), and each
// channel's true peak taken by the engine's detector. The plug-in itself stays
// mono and stereo; this serves the offline analyzer only.
class SurroundMeasurement
{
public:
    // Allocates.
    void prepare (double sampleRate, const SurroundLayout& layout, int maximumBlockSize, MeterSnapshot& meters);

    void setObserver (LoudnessBlockObserver* observer) noexcept { loudness.setObserver (observer); }

    // One host block, every channel in the layout's order: loudness, then the
    // true peak of the block over all channels, its hold and the overs, as
    // the engine files them.
    void process (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept;

    const LoudnessBlocks& loudnessBlocks() const noexcept { return loudness; }

    // The highest true peak of a channel so far, in dBTP; -infinity for silence.
    double channelTruePeakDbtp (int channel) const noexcept;

private:
    void measureLoudness (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept;
    void measureTruePeak (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept;

    // A channel's true-peak detector writes its hold into a snapshot of its own.
    struct ChannelPeak
    {
        TruePeakDetector detector;
        MeterSnapshot meters;
    };

    KWeighting weighting;
    std::vector<double> weights;
    std::vector<KWeighting::State> filterStates; // only the first lane's four entries are used
    LoudnessBlocks loudness;
    std::vector<std::unique_ptr<ChannelPeak>> peaks;

    static constexpr int framePowerRun = 256;
    std::array<double, framePowerRun> framePowers{};
};

} // namespace vorlund::analyzer
