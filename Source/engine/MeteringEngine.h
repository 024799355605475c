#pragma once

#include "LaneControls.h"
#include "LaneRouter.h"
#include "LevelMeters.h"
#include "MeasuringCore.h"
#include "MeterSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorlund
{

// Measures every block into a MeterSnapshot and then routes the lanes of the
// output in place. Plain C++ with no plug-in or UI code, so that the plug-in,
// the offline analyzer, the tests and the benchmarks all share it.
//
// Lanes: lane 0 is channel 0, lane 1 is channel 1, or channel 0 again for a
// one-channel buffer. Measurement is always of these two lanes as delivered;
// the controls change only the output. Loudness and true peak come from the
// MeasuringCore: both lanes at weight 1.0, or, for a one-channel bus, its
// channel once at weight 2.0, the same sum without filtering it twice.
//
// Threads: prepare() and process() belong to one thread at a time (the host's
// audio thread) and never overlap; any other thread may read the snapshot at
// any time, including during prepare().
class MeteringEngine
{
public:
    explicit MeteringEngine (MeterSnapshot& meters) noexcept;

    // Sizes storage, designs the filters for the rate, prepares the true-peak
    // up-sampler for the channel count and block size, returns every reading
    // to its floor (except the last block's true peak), and starts the lane
    // gains, without a ramp, where the controls in force put them. Allocates;
    // not real-time. The snapshot's storage is sized at the first call and
    // never moves afterwards.
    void prepare (double sampleRate, int maximumBlockSize, int numInputChannels, const LaneControls& controls = {});

    // Real-time: measures the block exactly as delivered (levels, correlation,
    // K-weighted 100 ms blocks, then the block's true peak), then applies the
    // lane routing to channels 0 and 1 in place. An empty block measures
    // nothing but still lets the lane gains follow the controls. A NaN or
    // infinite sample is measured as silence (and passed on untouched); a
    // block longer than the prepared maximum is measured in pieces. No
    // allocation, no lock, no wait.
    void process (juce::AudioBuffer<float>& buffer, const LaneControls& controls) noexcept;

    // Optional: called with each 100 ms block's power as it closes, and with
    // every frame's K-weighted power, on the thread that calls process(). Set
    // it while no block is being processed.
    void setBlockObserver (LoudnessBlockObserver* observer) noexcept { core.setObserver (observer); }

    // Inspection, for tests and tools.
    double getSampleRate() const noexcept { return sampleRate; }
    const LevelCoefficients& getLevelCoefficients() const noexcept { return levelCoefficients; }
    const KWeighting& getKWeighting() const noexcept { return core.getKWeighting(); }
    const LoudnessBlocks& getLoudnessBlocks() const noexcept { return core.getLoudnessBlocks(); }
    const TruePeakDetector& getTruePeakDetector() const noexcept { return core.getTruePeakDetector(); }
    const LaneRouter& getLaneRouter() const noexcept { return router; }

private:
    void resetMeters() noexcept;

    MeterSnapshot& meters;
    double sampleRate = 48000.0;
    LevelCoefficients levelCoefficients;
    MeasuringCore core;
    LaneRouter router;
};

} // namespace vorlund
