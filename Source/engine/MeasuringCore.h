#pragma once

#include "KWeighting.h"
#include "KWeightingKernels.h"
#include "LoudnessBlocks.h"
#include "MeterSnapshot.h"
#include "TruePeakDetector.h"

#include <array>
#include <span>

namespace vorlund
{

// The measurement every meter here is built on, for 1 to maxChannels
// channels, each with its loudness weight: every channel K-weighted, the
// weighted squares summed into the 100 ms blocks (and so into the momentary,
// short-term and gated readings and the block observer), then each channel's
// true peak, and the block's peak, hold and overs, all filed into a
// MeterSnapshot. The plug-in measures its two lanes with it, the offline
// analyzer every layout it reads.
//
// Laid out for running several channels side by side: the filter memory is
// one plain row per coefficient slot, indexed by weighted channel, and a run
// of up to runLength frames filters the weighted channels a vector of them at
// a time (KWeightingKernels), adding their weighted squares into one buffer
// of the run's frame powers and those into the open block's sum.
//
// Threads: prepare() allocates; reset() and measure() are real-time (no
// allocation, lock or wait) and belong to one thread at a time.
class MeasuringCore
{
public:
    static constexpr int maxChannels = 24;
    static constexpr int runLength = 256;

    // weights: one per channel, 1 to maxChannels of them (more are ignored);
    // 0 leaves a channel out of loudness (an LFE) but not out of true peak.
    // Designs the filters for the rate, sizes the true-peak detector for the
    // channels and the block size and the snapshot's rings (only the first
    // time), then resets.
    void prepare (double sampleRate, std::span<const double> weights, int maximumBlockSize, MeterSnapshot& meters);

    // Clears the filter memory, the open block, the rings and the history,
    // the true-peak hold, the over counter and each channel's hold (the
    // snapshot's last true-peak reading stays).
    void reset (MeterSnapshot& meters) noexcept;

    // One block of every prepared channel, numFrames each (any length):
    // loudness first, then the block's true peak over all channels. A NaN or
    // infinite sample is measured as silence. levels, when given: the lanes'
    // level meters, advanced over the block in the loudness pass (their left
    // and right from the block's first frame, numFrames each) and stored into
    // the snapshot.
    void measure (const float* const* channels, int numFrames, MeterSnapshot& meters,
                  LaneLevelsPass* levels = nullptr) noexcept;

    // See LoudnessBlockObserver; frame powers are the weighted sums.
    void setObserver (LoudnessBlockObserver* observer) noexcept { loudness.setObserver (observer); }

    int getNumChannels() const noexcept { return numChannels; }
    const KWeighting& getKWeighting() const noexcept { return kWeighting; }
    const LoudnessBlocks& getLoudnessBlocks() const noexcept { return loudness; }
    const TruePeakDetector& getTruePeakDetector() const noexcept { return truePeak; }

    // A channel's highest true peak since reset, linear (0 for silence).
    float channelTruePeak (int channel) const noexcept { return channelHolds[static_cast<std::size_t> (channel)]; }

private:
    static constexpr int memoryStride = maxChannels + kernels::kWeightingLaneRoom;

    void measureLoudness (const float* const* channels, int numFrames, MeterSnapshot& meters,
                          LaneLevelsPass* levels) noexcept;
    void measureTruePeak (const float* const* channels, int numFrames, MeterSnapshot& meters) noexcept;

    int numChannels = 0;
    KWeighting kWeighting;
    // The channels loudness counts (weight above 0), in order, their weights
    // and their filter memory (see KWeightingRun), zero past the last.
    int numWeighted = 0;
    std::array<int, maxChannels> weightedChannels{};
    std::array<double, memoryStride> weightedWeights{};
    std::array<double, 4 * memoryStride> filterMemory{};
    LoudnessBlocks loudness;
    TruePeakDetector truePeak;
    std::array<double, runLength> runPowers{};
    std::array<float, maxChannels> blockPeaks{}; // written by each true-peak pass before it is read
    std::array<float, maxChannels> channelHolds{};
};

} // namespace vorlund
