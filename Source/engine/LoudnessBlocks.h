#pragma once

#include "LoudnessBlockGrid.h"
#include "MeterSnapshot.h"

#include <cstdint>

namespace vorlund
{

// Receives every K-weighted 100 ms block power as the block closes, on the
// thread that calls MeteringEngine::process (the audio thread in the plug-in),
// so an implementation must not allocate, lock or wait there. Lets an offline
// analyzer derive loudness range or its own windows from the same blocks.
class LoudnessBlockObserver
{
public:
    virtual ~LoudnessBlockObserver() = default;

    // power: mean over the block of the sum of both lanes' K-weighted squares;
    // its level is powerToLufs (power).
    virtual void loudnessBlockClosed (double power) noexcept = 0;

    // The power of the 400 ms gating block that ends with the block just
    // closed (from the fourth block on), the entry integrated loudness is
    // gated over; also past the hour the live meter keeps.
    virtual void gatingBlockClosed (double /*power*/) noexcept {}

    // Optional: every frame's K-weighted power (the sum of both lanes'
    // squares), in order and in short runs, so that windows on a finer hop
    // than the blocks need not filter the audio a second time.
    virtual void framePowersMeasured (const double* /*powers*/, int /*numFrames*/) noexcept {}
};

// Sums K-weighted squares into consecutive 100 ms blocks, counted from prepare
// and independent of the host's block size, and files each block's power into
// the momentary and short-term rings and, once four blocks exist, the power of
// the 400 ms gating block into the history.
class LoudnessBlocks
{
public:
    static constexpr std::int32_t defaultBlockLength = 4800;

    // Sets the block length for the rate and sizes the snapshot's rings and
    // history (only the first time: their storage never moves afterwards).
    void prepare (double sampleRate, MeterSnapshot& meters);

    // Empties the open block, the rings and the history.
    void reset (MeterSnapshot& meters) noexcept;

    std::int32_t samplesLeftInBlock() const noexcept { return blockLength - blockSamples; }
    double runningSum() const noexcept { return blockSum; }

    // Continues the open block: newSum is its running sum after samplesAdded
    // more samples (at most samplesLeftInBlock()). Closes the block when full.
    void advance (double newSum, std::int32_t samplesAdded, MeterSnapshot& meters) noexcept;

    void setObserver (LoudnessBlockObserver* newObserver) noexcept { observer = newObserver; }
    LoudnessBlockObserver* getObserver() const noexcept { return observer; }

    std::int32_t getBlockLength() const noexcept { return blockLength; }
    std::int32_t getBlockSamples() const noexcept { return blockSamples; }
    std::int32_t getMomentaryWrite() const noexcept { return momentaryWrite; }
    std::int32_t getShortTermWrite() const noexcept { return shortTermWrite; }

    // Samples per block at the rate (see LoudnessBlockGrid).
    static std::int32_t blockLengthFor (double sampleRate) noexcept
    {
        return LoudnessBlockGrid::blockLength (sampleRate);
    }

private:
    void closeBlock (MeterSnapshot& meters) noexcept;

    std::int32_t blockLength = defaultBlockLength;
    std::int32_t blockSamples = 0;
    double blockSum = 0.0;
    std::int32_t momentaryWrite = 0;
    std::int32_t shortTermWrite = 0;
    // The audio thread's own copies of the published counts.
    std::int32_t momentaryFill = 0;
    std::int32_t shortTermFill = 0;
    std::int32_t historyCount = 0;
    LoudnessBlockObserver* observer = nullptr;
};

} // namespace vorlund
